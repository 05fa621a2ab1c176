// Handing a checked launcher package to the updater program: a copy of the
// updater in a folder of this run's own, the payload on its command line,
// and the elevated start.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/update_payload.h"

namespace lk {

// Copies the updater into a new folder under the temp folder that only this
// run uses (random name, created exclusively, owner-only access) and
// answers the copy's path, named as the updater is ("selfrenew.exe" on
// Windows). Earlier copies go first. Fails with the system's text.
Result<std::filesystem::path> copy_updater_for_this_run(const std::filesystem::path& updater);

// Removes the copies earlier runs left in `temp_folder`: in each folder
// named as those are (and no link), the updater's file, then the folder
// when nothing else is in it. A copy that a running updater still uses
// stays where the system keeps it (Windows); every failure is ignored.
void remove_earlier_updater_copies(const std::filesystem::path& temp_folder);

// A path as the payload carries it, or "launcher path is not valid Unicode".
Result<std::string> payload_path_text(const std::filesystem::path& path);

// "--elevated --payload " and the base64 (standard alphabet, padded) of the
// payload's compact JSON text.
std::string updater_parameters(const records::UpdatePayload& payload);

// Starts `program` with administrator rights and the parameters, without
// waiting for it. Fails with "failed to start elevated process (code {})"
// and the system's code (32 or less).
Result<void> run_elevated(const std::filesystem::path& program, std::string_view parameters);

}  // namespace lk
