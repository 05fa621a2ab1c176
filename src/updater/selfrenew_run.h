// selfrenew from its command line to its exit code: hand over to an
// elevated copy of itself, read the update, take the install folder's lock
// in its private working folder (updater/work_folder.h), wait for the
// launcher to end, finish the roll-back of an interrupted earlier run,
// check and unpack the package, copy it over the install folder (rolled
// back on failure), remove the older launcher's files, start the launcher
// again and then remove the working files. Every run past the hand-over
// writes the status file.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "platform/clock.h"

namespace lk::updater {

// The arguments include the program's own path first. Answers 0 when the
// update was applied and the launcher started, or when the elevated copy
// took over; 1 after any failure.
int run_selfrenew(const std::vector<std::string>& arguments, platform::Clock& clock);

// What the elevated copy gets: "--elevated" and every argument after the
// program's path.
std::vector<std::string> elevated_arguments(const std::vector<std::string>& arguments);

// Starts this program again with administrator rights and the elevated
// arguments, quoted by the Windows rules so that each reaches the copy
// unchanged. Fails with "failed to start elevated process (code {})" when
// the system refuses.
Result<void> relaunch_elevated(const std::vector<std::string>& arguments);

}  // namespace lk::updater
