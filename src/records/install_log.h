// The install log: what the installation, its updates and its repairs
// created in the game folder, so that an uninstall removes that and nothing
// else. It lies in the game folder beside the deployed uninstaller.
//
//   {"folderMadeByInstall": true, "entries": ["Emberwake.exe", "Emberwake_Data"]}
//
// Each entry is relative to the game folder, "/" between its components; a
// folder entry stands for everything below it. The file lies in a folder
// the user may write to, so a reader checks every name before using it.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/result.h"
#include "records/schema.h"

namespace lk::records {

struct InstallLog {
  // The game folder did not exist, or was empty, when the first install began.
  bool folder_made_by_install = false;
  std::vector<std::string> entries;
};

template <>
struct Schema<InstallLog> {
  static constexpr std::string_view name = "InstallLog";
  static constexpr auto fields = std::tuple{
      field("folderMadeByInstall", &InstallLog::folder_made_by_install),
      field("entries", &InstallLog::entries),
  };
};

Result<InstallLog> deserialize_install_log(std::string_view text);
std::string serialize_install_log_pretty(const InstallLog& log);

}  // namespace lk::records
