/*
 * Fills the update that the demo server offers: the package is held in memory whole, and the
 * version given here also names it in package_path().
 */
#include "demo_launcher_update.h"

#include "crypto/sha256.h"
#include "platform/files.h"

namespace lk::demo {

std::string DemoLauncherUpdate::package_path() const {
  return "/ewake/launcher/demo/LKLauncher-" + version + ".zip";
}

Result<void> load_demo_launcher_update(DemoLauncherUpdate& update, const std::string& package_file,
                                       std::string version) {
  Result<std::string> package = platform::read_file(package_file);
  // Returns before a field is set, so a failed read leaves `update` unchanged.
  if (!package) return Error("cannot read the launcher package " + package_file, package.error());
  update.package = std::move(*package);
  update.package_sha256 = crypto::sha256_hex(update.package);
  update.version = std::move(version);
  return ok();
}

}  // namespace lk::demo
