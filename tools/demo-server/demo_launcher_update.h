// The newer launcher that the demo server can offer, once: a package built
// from this tree (tools/dev/start makes it). Until the package has been
// downloaded whole, the version document names its version, address and
// digest; afterwards it names the running version again, so the launcher
// that the update starts finds itself up to date.
#pragma once

#include <atomic>
#include <string>

#include "base/result.h"

namespace lk::demo {

struct DemoLauncherUpdate {
  std::string version;  // the offered version, newer than the launcher's
  std::string package;  // the package's bytes
  std::string package_sha256;
  std::atomic<bool> downloaded = false;

  // The package's path below the server: "/ewake/launcher/demo/LKLauncher-{version}.zip".
  std::string package_path() const;
};

// Reads the package file; fails with the reading error.
Result<void> load_demo_launcher_update(DemoLauncherUpdate& update, const std::string& package_file,
                                       std::string version);

}  // namespace lk::demo
