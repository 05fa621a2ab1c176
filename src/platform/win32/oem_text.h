// Text in the system's OEM code page, in which the console tools (reg,
// tasklist, taskkill) write to a pipe. Not CP_OEMCP: our programs'
// manifests make both of their own code pages UTF-8, while the tools keep
// the system's.
#pragma once

#include <string>
#include <string_view>

namespace lk::platform::win32 {

std::string oem_text_to_utf8(std::string_view text);

// A letter the code page lacks becomes "?", as the tools write it.
std::string utf8_to_oem_text(std::string_view text);

}  // namespace lk::platform::win32
