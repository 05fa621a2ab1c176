#include "launcher_update/tasks/updater_hand_off.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/base64.h"
#include "platform/elevation.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/private_copy.h"
#include "platform/program_files.h"
#include "text/path_text.h"

namespace lk {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCopyFolderPrefix = "lkselfrenew-";
constexpr std::size_t kCopyFolderSuffix = 6;  // platform::random_name_suffix()

bool is_copy_folder_name(const std::string& name) {
  return name.size() == kCopyFolderPrefix.size() + kCopyFolderSuffix && name.starts_with(kCopyFolderPrefix);
}

}  // namespace

void remove_earlier_updater_copies(const fs::path& temp_folder) {
  std::vector<fs::path> folders;
  std::error_code failure;
  for (fs::directory_iterator list(temp_folder, failure), end; !failure && list != end;
       list.increment(failure)) {
    if (is_copy_folder_name(text::path_to_utf8(list->path().filename())) &&
        platform::entry_kind(list->path()).value_or(platform::EntryKind::Missing) ==
            platform::EntryKind::Directory)
      folders.push_back(list->path());
  }
  for (const fs::path& folder : folders) {
    const fs::path copy = folder / platform::program_file_name("selfrenew");
    std::error_code ignored;
    if (platform::is_regular_file_no_follow(copy)) fs::remove(copy, ignored);
    fs::remove(folder, ignored);  // only when nothing else is in it
  }
}

Result<fs::path> copy_updater_for_this_run(const fs::path& updater) {
  remove_earlier_updater_copies(platform::temp_folder());
  return platform::copy_into_private_folder(updater, platform::temp_folder(), kCopyFolderPrefix,
                                            platform::program_file_name("selfrenew"));
}

Result<std::string> payload_path_text(const fs::path& path) {
  std::optional<std::string> utf8 = text::path_to_exact_utf8(path);
  if (!utf8) return Error("launcher path is not valid Unicode");
  return std::move(*utf8);
}

std::string updater_parameters(const records::UpdatePayload& payload) {
  const std::string json = records::update_payload_to_json(payload);
  return "--elevated --payload " +
         crypto::base64_encode(json, crypto::Base64Alphabet::standard, crypto::Base64Padding::required);
}

Result<void> run_elevated(const fs::path& program, std::string_view parameters) {
  const std::intptr_t code = platform::run_elevated(program, parameters);
  if (code > 32) return ok();
  return Error("failed to start elevated process (code " + std::to_string(static_cast<std::uintptr_t>(code)) +
               ")");
}

}  // namespace lk
