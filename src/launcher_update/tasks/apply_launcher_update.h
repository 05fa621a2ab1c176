// "apply_launcher_update": downloads the launcher package that a check
// offered, checks it, hands it to the updater program started with
// administrator rights, and ends the launcher.
//
// Refused before any file or network access, in this order: a running game
// operation or game ("game operation in progress", "game is running"),
// "clean install required", "remote version missing", a check without a
// package digest ("launcher update has no SHA-256 digest": downloaded code
// is never run unchecked), a check whose version, package address or digest
// this process did not answer ("launcher update check does not match"), a
// package address that is not https ("launcher update address must use
// https"; development builds also take http to this machine), and a second
// run while one is under way ("launcher update in progress").
//
// Then: the package is downloaded into Downloads/Launcher.zip of the data
// folder (connect and idle time-outs, no overall deadline), checked as a zip
// archive and against the digest, the updater is copied into a folder of
// this run's own under the temp folder and started elevated with
// "--elevated --payload <base64>" (pid, restart, sha256, target, zip), and
// the launcher is asked to exit with code 0. Every failure leaves the
// launcher running; no event follows a failure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/launcher_update.h"
#include "shell/host.h"
#include "state/app_state.h"

namespace lk {

// Sends "launcher-update-progress" with a LauncherUpdateProgress; a failure
// to send is ignored.
void emit_launcher_update_progress(shell::Host& host, std::string_view phase, double percentage,
                                   std::optional<std::string> message);

// Success means the updater has been started and host.exit(0) was asked.
Result<void> apply_launcher_update(shell::Host& host, const AppState& state,
                                   const records::LauncherUpdateCheckResult& check);

}  // namespace lk
