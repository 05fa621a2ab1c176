/*
 * Prepares and performs the elevated start of the updater: it clears old copies, makes a new one,
 * turns paths and payload into command-line text and starts the program. The folder prefix and the
 * file name are shared by copying and clean-up, so both must change together or old copies are no
 * longer found.
 */
#include "launcher_update/tasks/updater_hand_off.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/elevation.h"
#include "platform/known_folders.h"
#include "platform/private_copy.h"
#include "platform/program_files.h"
#include "text/base64.h"
#include "text/path_text.h"

namespace lk {

namespace fs = std::filesystem;

void remove_earlier_updater_copies(const fs::path& temp_folder) {
  // The paths are gathered first so that no folder is removed while the listing is still running.
  // Unrelated entries are gathered too; the prefix handed to the removal is what spares them.
  std::vector<fs::path> copies;
  std::error_code failure;
  for (fs::directory_iterator list(temp_folder, failure), end; !failure && list != end;
       list.increment(failure))
    copies.push_back(list->path() / platform::program_file_name("selfrenew"));
  for (const fs::path& copy : copies)
    platform::remove_private_copy(copy, temp_folder, records::kUpdaterCopyFolderPrefix);
}

Result<fs::path> copy_updater_for_this_run(const fs::path& updater) {
  // Must come before the copy: the new folder carries the same prefix and would otherwise be
  // cleared as well.
  remove_earlier_updater_copies(platform::temp_folder());
  return platform::copy_into_private_folder(updater, platform::temp_folder(),
                                            records::kUpdaterCopyFolderPrefix,
                                            platform::program_file_name("selfrenew"));
}

Result<std::string> payload_path_text(const fs::path& path) {
  std::optional<std::string> utf8 = text::path_to_exact_utf8(path);
  if (!utf8) return Error("launcher path is not valid Unicode");
  return std::move(*utf8);
}

std::string updater_parameters(const records::UpdatePayload& payload) {
  const std::string json = records::update_payload_to_json(payload);
  // Base64 text holds no blanks or quotes, so the JSON stays a single argument without any
  // escaping.
  return "--elevated --payload " +
         text::base64_encode(json, text::Base64Alphabet::standard, text::Base64Padding::required);
}

Result<void> run_elevated(const fs::path& program, std::string_view parameters) {
  const std::intptr_t code = platform::run_elevated(program, parameters);
  // The code is a status, not a handle to keep: 33 counts as started, 32 as failed.
  if (code > 32) return ok();
  return Error("failed to start elevated process (code " + std::to_string(static_cast<std::uintptr_t>(code)) +
               ")");
}

}  // namespace lk
