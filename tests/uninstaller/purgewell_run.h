// Runs the real purgewell program for end-to-end tests, the way Windows'
// list of installed programs runs an uninstall command, inside the test's
// own home (see uninstaller_home.h), with its boxes logged and answered by
// the message box script. This process adopts the temporary copy that the
// first instance leaves behind (it is made a child subreaper), so the test
// waits for the copy and reads its exit code too.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "uninstaller_home.h"

namespace lk::test {

inline const std::filesystem::path kPurgewell = std::filesystem::path(LK_PURGEWELL);

struct PurgewellRun {
  int exit_code = -1;                 // the started program's
  std::optional<int> copy_exit_code;  // the temporary copy's, when one ran
  std::vector<json::Value> boxes;     // every box shown, in order
  std::string standard_error;
};

// Makes this process adopt the orphans among its descendants.
void adopt_orphaned_descendants();

// Runs `program` with `arguments`, answering the boxes in order with
// `answers` ("yes", "no", "ok", "not_shown"). The program writes nothing on
// its standard error unless `speaks_on_standard_error`.
PurgewellRun run_purgewell(const UninstallerHome& home, const std::filesystem::path& program,
                           const std::vector<std::string>& arguments, const std::vector<std::string>& answers,
                           const std::vector<platform::EnvironmentOverride>& environment = {},
                           bool speaks_on_standard_error = false);

// Splits a registry command ("\"C:\\x\\uninstall.exe\" /S") into the
// program and its arguments as Windows does.
std::pair<std::filesystem::path, std::vector<std::string>> split_command(const std::string& command);

// The box as the script logs it.
json::Value box(std::string_view title, std::string_view text, std::string_view buttons,
                std::string_view icon);

// The folders that relaunches have made in the home's temp folder.
std::vector<std::filesystem::path> temp_copy_folders(const UninstallerHome& home);

}  // namespace lk::test
