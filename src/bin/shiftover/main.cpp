// shiftover: shipped under the older launcher's program name, it hands the
// installation over to the new launcher's installer (see migration/migrator.h).
#include <string>
#include <vector>

#include "migration/migrator.h"
#include "migration_installer_digest.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return lk::migration::migrator_main(arguments, {.installer_sha256 = kMigrationInstallerSha256});
}
