/*
 * Checks that the launcher's installed-games files lose exactly the members whose install path is
 * the given folder. The first test asks the matching predicate about single JSON values. The
 * others write files through an UninstallerHome, call prune_installed_games with the folder as
 * text, and compare whole files, so formatting counts as well as content. The pruning call
 * receives the folder alone, so each test has its UninstallerHome in place before calling it.
 */
#include "uninstaller/installed_games_pruning.h"

#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"
#include "platform/path_rules.h"
#include "uninstaller_home.h"

namespace lk::uninstaller {
namespace {

namespace fs = std::filesystem;
using test::UninstallerHome;

// The text must be valid JSON, because the parse result is unwrapped without a check. Taking text
// lets a case pass a string or an array where an object is expected.
json::Value member(std::string_view json_text) {
  return json::parse(json_text).value();
}

// Letter case counts where the system counts it: on Linux "emberWAKE" is
// another folder.
TEST(TakeEntryForInstallDirTest, ComparesTheTextByTheSystemsLetterCaseRule) {
  const std::string folder = "C:\\Games\\Emberwake";
  struct Case {
    std::string member;
    bool taken;
  };
  const Case cases[] = {
      {R"({"installPath":"C:\\Games\\Emberwake"})", true},
      {R"({"installPath":"c:\\GAMES\\emberWAKE","gameId":"x"})", platform::kPathsIgnoreLetterCase},
      {R"({"installPath":"C:\\Games\\Emberwake\\"})", false},
      {R"({"installPath":"C:/Games/Emberwake"})", false},
      {R"({"installPath":"C:\\Games\\Ember"})", false},
      {R"({"installPath":"\\\\?\\C:\\Games\\Emberwake"})", false},
      {R"({"installPath":7})", false},
      {R"({"installPath":null})", false},
      {R"({"path":"C:\\Games\\Emberwake"})", false},
      {R"("C:\\Games\\Emberwake")", false},
      {R"(["C:\\Games\\Emberwake"])", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(take_entry_for_install_dir(member(c.member), folder), c.taken) << c.member;
  }
  // Only A to Z fold: the Unicode capital of a non-ASCII letter is another text.
  EXPECT_FALSE(take_entry_for_install_dir(member(R"({"installPath":"/g/\u00c9mber"})"), "/g/\u00e9mber"));
  // Here the accented letter is the same on both sides and only MBER differs from mber, so the
  // answer follows the system's rule.
  EXPECT_EQ(take_entry_for_install_dir(member(R"({"installPath":"/g/\u00e9MBER"})"), "/g/\u00e9mber"),
            platform::kPathsIgnoreLetterCase);
}

TEST(PruneInstalledGamesTest, RemovesTheFoldersMembersAndRewritesSorted) {
  UninstallerHome home;
  const std::string folder = (home.root() / "Games" / "Emberwake").string();
  // The same folder in other letters where the system takes it so.
  std::string same = folder;
  // Where letter case counts, the loop leaves the text unchanged, so the member must go on either
  // kind of system.
  for (char& c : same)
    if (platform::kPathsIgnoreLetterCase) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const std::vector<fs::path> files = home.installed_games_files();
  const auto quoted = UninstallerHome::json_string;
  // The members are out of order at every depth (zeta before emberwake, b before a, y before x),
  // so the expected text proves the sorting; the array keeps its own order.
  UninstallerHome::write(files[0], R"({"zeta":{"installPath":"/other","b":1,"a":[1,{"y":2,"x":3}]},)"
                                   R"( "emberwake":{"installPath":)" +
                                       quoted(same) + "}}");
  UninstallerHome::write(files[1], R"({"emberwake":{"installPath":)" + quoted(folder) + "}}");
  const std::string with_separator = R"({"emberwake":{"installPath":)" + quoted(folder + "/") + "}}";
  UninstallerHome::write(files[2], with_separator);
  // Two members name the folder and both must go, and the blanks around the object do not stop the
  // file from being read.
  UninstallerHome::write(files[3], "  {\"a\":{\"installPath\":" + quoted(folder) +
                                       "},\"b\":{\"installPath\":" + quoted(folder) + "}}\n");

  prune_installed_games(folder);

  EXPECT_EQ(
      UninstallerHome::read(files[0]),
      "{\n  \"zeta\": {\n    \"a\": [\n      1,\n      {\n        \"x\": 3,\n        \"y\": 2\n      }\n"
      "    ],\n    \"b\": 1,\n    \"installPath\": \"/other\"\n  }\n}");
  EXPECT_EQ(UninstallerHome::read(files[1]), "{}");
  EXPECT_EQ(UninstallerHome::read(files[2]), with_separator)
      << "a trailing separator names another folder, and a file with nothing to remove stays as it was";
  EXPECT_EQ(UninstallerHome::read(files[3]), "{}") << "the live sub-folder's file too";
}

TEST(PruneInstalledGamesTest, FilesThatAreNotOneObjectStayByteForByte) {
  const std::string folder = "/g/Emberwake";
  const std::string named = R"({"installPath":"/g/Emberwake"})";
  // Some of these are not valid JSON (a missing brace, a comma too many, text after the object, a
  // stray 0xff byte) and some are valid but no object. Several name the folder, so a looser reader
  // would rewrite them.
  const std::string contents[] = {
      "",
      "   ",
      "[" + named + "]",
      "{\"emberwake\":" + named + "} trailing",
      "{\"emberwake\":" + named,
      "\"" + folder + "\"",
      "{\"emberwake\":" + named + ",}",
      std::string("{\"emberwake\":{\"installPath\":\"/g/Emberwake\",\"n\":\"\xff\"}}"),
  };
  for (const std::string& content : contents) {
    SCOPED_TRACE(content);
    // A new home for each content keeps one round's file out of the next.
    UninstallerHome home;
    const fs::path file = home.installed_games_files()[0];
    UninstallerHome::write(file, content);
    prune_installed_games(folder);
    EXPECT_EQ(UninstallerHome::read(file), content);
  }
}

TEST(PruneInstalledGamesTest, MissingFilesStayMissingAndOnlyTheFoldersRecordGoes) {
  UninstallerHome home;
  const std::vector<fs::path> files = home.installed_games_files();
  const std::string games = R"({"emberwake":{"installPath":"/g/Emberwake"}})";
  UninstallerHome::write(files[2], games);
  // Neither the folder with a separator after it nor its parent matches the record.
  for (const char* other : {"/g/Emberwake/", "/g"}) {
    prune_installed_games(other);
    EXPECT_EQ(UninstallerHome::read(files[2]), games) << other;
  }

  prune_installed_games("/g/Emberwake");
  EXPECT_FALSE(fs::exists(files[0]));
  EXPECT_FALSE(fs::exists(files[1]));
  EXPECT_EQ(UninstallerHome::read(files[2]), "{}");
  EXPECT_FALSE(fs::exists(files[3]));
}

}  // namespace
}  // namespace lk::uninstaller
