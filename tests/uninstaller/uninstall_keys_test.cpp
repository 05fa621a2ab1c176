/*
 * Checks which registry keys belong to an edition and which of them delete_uninstall_keys removes.
 * The edition comes from APP_MODE and selects the plain key, plus a suffixed one unless it is
 * exactly "live". A key then goes only if its recorded install location is the removed folder. The
 * keys are written through UninstallerHome's static functions, so a home has to exist before the
 * first of them is added.
 */
#include "uninstaller/uninstall_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "text/ascii.h"
#include "text/path_text.h"
#include "uninstaller_home.h"

namespace lk::uninstaller {
namespace {

using test::kPlainKey;
using test::UninstallerHome;

TEST(UninstallKeysTest, TheEditionAndItsKeys) {
  struct Case {
    const char* name;
    std::optional<std::string> app_mode;
    std::string edition;
    std::vector<std::string> keys;
  };
  // The value is used as it stands: "Live" is not "live" and gets the suffix _Live, blanks are
  // kept, and an empty value still adds the underscore. Only an unset or unreadable variable falls
  // back to "review".
  const Case cases[] = {
      {"unset", std::nullopt, "review", {kPlainKey, kPlainKey + "_review"}},
      {"live", "live", "live", {kPlainKey}},
      {"another letter case", "Live", "Live", {kPlainKey, kPlainKey + "_Live"}},
      {"empty", "", "", {kPlainKey, kPlainKey + "_"}},
      {"not trimmed", " dev ", " dev ", {kPlainKey, kPlainKey + "_ dev "}},
#ifndef _WIN32
      // (Windows keeps its variables in UTF-16, where this text cannot be set.)
      {"not Unicode", std::string("d\xff"), "review", {kPlainKey, kPlainKey + "_review"}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UninstallerHome home;
    lk::testing::ScopedEnvironment environment;
    environment.set("APP_MODE", c.app_mode);
    EXPECT_EQ(uninstaller_edition(), c.edition);
    EXPECT_EQ(uninstall_keys_for_edition(c.edition), c.keys);
  }
}

TEST(UninstallKeysTest, AKeyGoesOnlyWhenItNamesTheFolder) {
  UninstallerHome home;
  const std::string folder = "/g/Emberwake";
  struct Key {
    std::string key;
    std::optional<std::string> location;  // none: no InstallLocation value
    bool deleted;
  };
  // The first entry differs from the folder by a trailing slash only and still matches. The _dev
  // entry names the very same folder but stays, because the "review" edition covers just the plain
  // and the _review key.
  const std::vector<Key> keys = {
      {kPlainKey, folder + "/", true},
      {kPlainKey + "_review", folder, true},
      {kPlainKey + "_dev", folder, false},  // not this edition's
  };
  for (const Key& key : keys)
    UninstallerHome::add_uninstall_key(key.key, *key.location);
  delete_uninstall_keys("review", folder);
  for (const Key& key : keys)
    EXPECT_EQ(UninstallerHome::key_exists(key.key), !key.deleted) << key.key;

  // The first call deleted both keys, so they are added again with other locations: one a
  // different folder, one differing only in the case of a letter.
  UninstallerHome::add_uninstall_key(kPlainKey, "/other/Emberwake");
  UninstallerHome::add_uninstall_key(kPlainKey + "_review", "/G/Emberwake");
  delete_uninstall_keys("review", folder);
  EXPECT_TRUE(UninstallerHome::key_exists(kPlainKey)) << "another installation's entry stays";
#ifdef _WIN32
  EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey + "_review")) << "Windows ignores the letter case";
#else
  EXPECT_TRUE(UninstallerHome::key_exists(kPlainKey + "_review"));
#endif
}

TEST(UninstallKeysTest, TheFolderIsReadAsRegPrintedItAndComparedAsTheSystemDoes) {
  UninstallerHome home;
  // Two blanks in a row show whether the value is read back unchanged. If they were merged into
  // one, this key would no longer match, and the "Ember Wake" key below would be taken for the
  // same folder.
  const std::filesystem::path game = home.root() / "Ember  Wake";
  const std::string folder = text::path_to_utf8(game);
#ifdef _WIN32
  // Upper case, forward slashes and a trailing slash at once: on Windows this is still the same
  // folder. Elsewhere the letter case counts, so the other branch records the path as it is.
  const std::string recorded = ascii_upper(text::generic_path_to_utf8(game)) + "/";
#else
  const std::string recorded = folder;
#endif
  UninstallerHome::add_uninstall_key(kPlainKey, recorded);
  UninstallerHome::add_uninstall_key(kPlainKey + "_review", text::path_to_utf8(home.root() / "Ember Wake"));
  delete_uninstall_keys("review", folder);
  EXPECT_FALSE(UninstallerHome::key_exists(kPlainKey)) << recorded;
  EXPECT_TRUE(UninstallerHome::key_exists(kPlainKey + "_review")) << "one blank is another folder";
}

}  // namespace
}  // namespace lk::uninstaller
