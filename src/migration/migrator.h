// The migration program: it replaces an installation of the older launcher
// by the new launcher's installer. Shipped in the older launcher's folder
// under the older launcher's program name, it finds the installer beside
// itself, checks it against the digest compiled into it, starts the checked
// copy and leaves a watcher that starts the new launcher once the installer
// reports success.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"

namespace lk::migration {

// What a build compiles into the program.
struct MigrationBuild {
  // The expected SHA-256 of the installer (the build setting
  // MIGRATION_INSTALLER_SHA256); empty when the build names none.
  std::string_view installer_sha256;
};

// One run: the steps from finding the install folder to starting the
// watcher. Answers the error text that ended it.
Result<void> run_migration(const MigrationBuild& build, platform::Clock& clock);

// The program's entry, with the arguments after its own name: the run, and
// for a failure the status file, the box and the line "migration bootstrap
// failed: {}" on standard error. Exit code 0 or 1. The native watcher's
// command line runs the watcher instead.
int migrator_main(const std::vector<std::string>& arguments, const MigrationBuild& build);

}  // namespace lk::migration
