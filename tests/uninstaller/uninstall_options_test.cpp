/*
 * Checks how the uninstaller's command line becomes UninstallOptions, how the arguments for its
 * temporary copy are built, and whether the program lies inside the folder to remove. The copy's
 * arguments are fed back through the same reader, so writer and reader have to change together.
 */
#include "uninstaller/uninstall_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lk::uninstaller {
namespace {

namespace fs = std::filesystem;

const fs::path kProgram = "/games/Emberwake/uninstall";

// Puts the program's path in front, as on a real command line. The separate program value is what
// the default folder is derived from, so a test can leave it out or change it.
UninstallOptions read(const std::vector<std::string>& arguments,
                      const std::optional<fs::path>& program = kProgram) {
  std::vector<std::string> all = {kProgram.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return read_uninstall_options(all, program);
}

// "/S" counts in both letter cases and at any position, but "--quiet" only in lower case. The
// whole argument has to match: "/S " with a space doesn't.
TEST(UninstallOptionsTest, SilentSwitches) {
  struct Case {
    std::vector<std::string> arguments;
    bool silent;
  };
  const Case cases[] = {
      {{}, false},          {{"/S"}, true},           {{"/s"}, true},       {{"--quiet"}, true},
      {{"--Quiet"}, false}, {{"--QUIET"}, false},     {{"/Silent"}, false}, {{"/S "}, false},
      {{"-S"}, false},      {{"x", "/S", "y"}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.arguments).silent, c.silent) << testing::PrintToString(c.arguments);
  }
  EXPECT_TRUE(read_uninstall_options({"/S"}, kProgram).silent) << "the program's own path counts too";
}

// The first "--path" that has a value wins, and the value is taken as it stands, even if it looks
// like a switch. Otherwise the program's parent folder is used: "/games/Emberwake/uninstall" gives
// "/games/Emberwake". A bare "uninstall" has no parent and no program is known in another row, so
// both give ".".
TEST(UninstallOptionsTest, TheGameFolder) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<fs::path> program;
    std::string install_dir;
  };
  const Case cases[] = {
      {{}, kProgram, "/games/Emberwake"},
      {{"--path", "/other/Game"}, kProgram, "/other/Game"},
      {{"--path", "/first", "--path", "/second"}, kProgram, "/first"},
      {{"--path", "--quiet"}, kProgram, "--quiet"},
      {{"--path", "relative\\Game/"}, kProgram, "relative\\Game/"},
      {{"--path"}, kProgram, "/games/Emberwake"},
      {{"--path"}, fs::path("/uninstall"), "/"},
      {{"--path"}, std::nullopt, "."},
      {{}, fs::path("uninstall"), "."},
      {{"--PATH", "/x"}, kProgram, "/games/Emberwake"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.arguments, c.program).install_dir, c.install_dir) << testing::PrintToString(c.arguments);
  }
  // Here "--quiet" is the folder and also turns on silence.
  EXPECT_TRUE(read({"--path", "--quiet"}).silent) << "a value is still an argument";
}

TEST(UninstallOptionsTest, TheTemporaryCopyAndTheInstanceItWaitsFor) {
  EXPECT_FALSE(read({}).from_temp);
  EXPECT_TRUE(read({"--from-temp"}).from_temp);
  EXPECT_FALSE(read({"--From-Temp"}).from_temp);
  struct Case {
    std::vector<std::string> arguments;
    // No value stands for an absent or unusable number. 0, a sign, trailing letters and
    // 99999999999, which is above the 32-bit limit of 4294967295, all end up so.
    std::optional<std::uint32_t> first_instance;
  };
  const Case cases[] = {
      {{"--wait-pid", "4242"}, 4242},
      {{"--wait-pid"}, std::nullopt},
      {{"--wait-pid", "0"}, std::nullopt},
      {{"--wait-pid", "-1"}, std::nullopt},
      {{"--wait-pid", "12x"}, std::nullopt},
      {{"--wait-pid", "99999999999"}, std::nullopt},
      {{"--wait-pid", "7", "--wait-pid", "8"}, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.arguments).first_instance, c.first_instance) << testing::PrintToString(c.arguments);
  }
}

TEST(UninstallOptionsTest, TheCopysArgumentsReadBackToTheSameRun) {
  for (const bool silent : {false, true}) {
    UninstallOptions first;
    first.silent = silent;
    // The hardest folder name for the reader: the first "--path" has to take the second as its
    // value and not as a new switch.
    first.install_dir = "--path";
    const std::vector<std::string> arguments = temp_copy_arguments(first, 321);
    std::vector<std::string> expected = {"--from-temp", "--path", "--path"};
    if (silent) expected.emplace_back("/S");
    expected.insert(expected.end(), {"--wait-pid", "321"});
    EXPECT_EQ(arguments, expected);

    std::vector<std::string> command_line = {"/tmp/lklauncher-purgewell-x/uninstall"};
    command_line.insert(command_line.end(), arguments.begin(), arguments.end());
    // The copy runs from another folder, so its own location would give the wrong default. The
    // folder survives only because "--path" is passed on.
    const UninstallOptions copy = read_uninstall_options(command_line, fs::path(command_line[0]));
    EXPECT_EQ(copy.install_dir, "--path");
    EXPECT_EQ(copy.silent, silent);
    EXPECT_TRUE(copy.from_temp);
    EXPECT_EQ(copy.first_instance, 321u);
  }
}

// The folder is compared by whole path parts: "/games/Ember" is a prefix of the program's text but
// not one of its parents. Letter case counts, and relative paths don't match an absolute program.
TEST(UninstallOptionsTest, WhetherTheProgramLiesInsideTheFolder) {
  struct Case {
    const char* install_dir;
    bool inside;
  };
  const Case cases[] = {
      {"/games/Emberwake", true},
      {"/games/Emberwake/", true},
      {"/games", true},
      {"/games/Ember", false},
      {"/games/emberwake", false},
      {"/other", false},
      {"games/Emberwake", false},
      {".", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program_lies_inside(kProgram, c.install_dir), c.inside) << c.install_dir;
  }
}

}  // namespace
}  // namespace lk::uninstaller
