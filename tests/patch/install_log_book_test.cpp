#include "patch/install_log_book.h"

#include <gtest/gtest.h>

#include "game/lookup/install_log.h"
#include "patch/install_fixture.h"
#include "platform/files.h"
#include "support/game_test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

using test::write_text;

records::InstallLog written_log(const fs::path& folder) {
  Result<std::optional<records::InstallLog>> log = read_install_log(folder);
  EXPECT_TRUE(log && *log);
  return log && *log ? **log : records::InstallLog{};
}

// A folder the install makes is named whole; in a folder that was there,
// an existing file is named itself and an existing folder on the way not.
TEST(InstallLogBookTest, TheTopmostNewEntryStandsForWhatIsBelowIt) {
  test::GameTestHome home;
  const fs::path folder = home.root() / "Emberwake";
  write_text(folder / "Emberwake_Data" / "old.bin", "old");
  write_text(folder / "Plugins" / "old.dll", "old");
  write_text(folder / "Saves" / "slot1", "mine");

  InstallLogBook book = InstallLogBook::open(home.config(), folder, false);
  ASSERT_TRUE(book.add({{"Emberwake_Data", "level0"},
                        {"Plugins", "old.dll"},
                        {"Plugins", "x64", "new.dll"},
                        {"Plugins", "x64", "other.dll"},
                        {"Emberwake.exe"}}));
  EXPECT_FALSE(written_log(folder).folder_made_by_install);
  EXPECT_EQ(written_log(folder).entries,
            (std::vector<std::string>{"Emberwake_Data", "Plugins/old.dll", "Plugins/x64", "Emberwake.exe"}));
}

// A later operation adds to the log and keeps what the first one decided.
TEST(InstallLogBookTest, ALaterOperationAddsToTheLog) {
  test::GameTestHome home;
  const fs::path folder = home.root() / "Emberwake";
  fs::create_directories(folder);
  ASSERT_TRUE(InstallLogBook::open(home.config(), folder, true).add({{"Emberwake.exe"}}));
  ASSERT_TRUE(
      InstallLogBook::open(home.config(), folder, false).add({{"Emberwake.exe"}, {"UnityPlayer.dll"}}));
  EXPECT_TRUE(written_log(folder).folder_made_by_install);
  EXPECT_EQ(written_log(folder).entries, (std::vector<std::string>{"Emberwake.exe", "UnityPlayer.dll"}));
}

// A log that cannot be read is set aside, never written over, and the new
// log claims no folder.
TEST(InstallLogBookTest, AnUnreadableLogIsSetAside) {
  test::GameTestHome home;
  const fs::path folder = home.root() / "Emberwake";
  write_text(install_log_path(folder), "{not json");
  ASSERT_TRUE(InstallLogBook::open(home.config(), folder, true).add({{"Emberwake.exe"}}));
  EXPECT_FALSE(written_log(folder).folder_made_by_install);
  EXPECT_EQ(written_log(folder).entries, std::vector<std::string>{"Emberwake.exe"});
  std::vector<std::string> aside;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("install-log.json.unreadable-")) aside.push_back(*platform::read_file(entry.path()));
  }
  EXPECT_EQ(aside, std::vector<std::string>{"{not json"});
}

}  // namespace
}  // namespace lk
