// The loopback limit of a download: libcurl (the library of the curl
// command) fetching the address and dropping every byte in its write
// callback, the way `curl -o /dev/null` does without needing a device file.
#pragma once

#include <string>

namespace lk::bench {

// True when the whole body arrived with a 2xx status.
bool fetch_and_drop(const std::string& url);

}  // namespace lk::bench
