/*
 * Builds a throwaway home for a test and gives it access to files and to the emulated registry.
 * The constructor redirects the process to the temporary folder first, so the later file writes
 * and "reg" calls stay inside it. Registry access goes through the system tool, with its exit code
 * deciding between a value and none.
 */
#include "upkeep_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/lookup/install_log.h"
#include "game/lookup/uninstall_entry.h"
#include "platform/environment.h"
#include "platform/system_tools.h"
#include "support/test_home.h"

namespace lk::test {

UpkeepHome::UpkeepHome(std::string mode) {
  // Must come before the registry is cleared, because the registry emulation lies in this home.
  test::use_as_home(m_dir.path());
  test::clear_game_registry();
  EXPECT_TRUE(platform::unset_environment("APPDATA"));
  m_config.mode = std::move(mode);
  m_config.data_dir = m_dir.path() / "LKLauncher";
  // "live" uses LKLauncher itself, while "review" uses LKLauncher/review.
  if (m_config.mode != "live") m_config.data_dir /= m_config.mode;
  std::filesystem::create_directories(m_config.data_dir);
}

void UpkeepHome::write(const std::filesystem::path& path, std::string_view content) const {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void UpkeepHome::log_install(const std::filesystem::path& folder, std::vector<std::string> entries,
                             bool folder_made_by_install) const {
  write(install_log_path(folder),
        records::serialize_install_log_pretty(
            {.folder_made_by_install = folder_made_by_install, .entries = std::move(entries)}));
}

std::optional<std::string> UpkeepHome::read(const std::filesystem::path& path) const {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives nullopt, an empty one an empty string.
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::optional<std::string> UpkeepHome::registry_value(const std::string& key, std::string_view name) {
  Result<platform::SystemToolOutput> out =
      platform::run_system_tool("reg", {"query", key, "/v", std::string(name)});
  if (!out || out->exit_code != 0) return std::nullopt;
  return parse_reg_query_value(out->standard_output, name);
}

bool UpkeepHome::registry_key_exists(const std::string& key) {
  Result<platform::SystemToolOutput> out = platform::run_system_tool("reg", {"query", key});
  return out && out->exit_code == 0;
}

void UpkeepHome::set_registry_value(const std::string& key, std::string_view name, std::string_view data,
                                    std::string_view type) {
  // "/f" overwrites an existing value without the prompt that would otherwise wait for an answer.
  Result<platform::SystemToolOutput> out = platform::run_system_tool(
      "reg", {"add", key, "/v", std::string(name), "/t", std::string(type), "/d", std::string(data), "/f"});
  // A failed ASSERT leaves just this function, so the calling test goes on with the failure
  // recorded.
  ASSERT_TRUE(out && out->exit_code == 0);
}

}  // namespace lk::test
