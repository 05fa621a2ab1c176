/*
 * Checks where the bridge program and the SDK library are searched for, and in which order. The
 * candidate functions are compared as plain path lists, for an installed and for a development
 * search, without touching the disk. The find functions then run over a temporary folder, where
 * the first candidate that is a regular file wins.
 */
#include "auth/bridge/bridge_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/program_files.h"
#include "support/temp_dir.h"

namespace lk::bridge {
namespace {

namespace fs = std::filesystem;

// The generic form has forward slashes on each platform, so one expected list serves them all.
std::vector<std::string> texts(const std::vector<fs::path>& paths) {
  std::vector<std::string> out;
  for (const fs::path& path : paths)
    out.push_back(path.generic_string());
  return out;
}

TEST(BridgeFilesTest, InstalledBuildsLookOnlyBesideTheLauncher) {
  // The program's file name depends on the platform and is asked for here, while the library is
  // expected as VantorSDK.dll everywhere.
  const std::string bridge = platform::program_file_name("vantorsdk-bridge");
  const FileSearch installed{.launcher_folder = fs::path("/opt/lk"), .development = false};
  EXPECT_EQ(
      texts(bridge_program_candidates(installed)),
      (std::vector<std::string>{"/opt/lk/" + bridge, "/opt/lk/bin/" + bridge,
                                "/opt/lk/resources/bin/" + bridge, "/opt/lk/../Resources/bin/" + bridge}));
  EXPECT_EQ(texts(sdk_library_candidates(installed)),
            (std::vector<std::string>{"/opt/lk/VantorSDK.dll", "/opt/lk/dlls/VantorSDK.dll",
                                      "/opt/lk/resources/dlls/VantorSDK.dll",
                                      "/opt/lk/../Resources/dlls/VantorSDK.dll"}));
  // With no launcher folder there is nothing to look beside, and the list stays empty instead of
  // falling back to the working folder.
  EXPECT_TRUE(bridge_program_candidates({.launcher_folder = std::nullopt, .development = false}).empty());
}

TEST(BridgeFilesTest, DevelopmentBuildsTryTheWorkingTreeFirst) {
  const std::string bridge = platform::program_file_name("vantorsdk-bridge");
  const FileSearch development{.launcher_folder = fs::path("/opt/lk"), .development = true};
  const std::vector<std::string> programs = texts(bridge_program_candidates(development));
  // Eight entries are three relative ones, one fixed path and the same four beside the launcher as
  // in an installed search.
  ASSERT_EQ(programs.size(), 8u);
  EXPECT_EQ(
      std::vector<std::string>(programs.begin(), programs.begin() + 3),
      (std::vector<std::string>{"bin/" + bridge, "resources/bin/" + bridge, "src-vellum/bin/" + bridge}));
  // A path starting with a drive letter is absolute only on Windows, so elsewhere the D:/ prefix
  // has to be accepted by its text.
  EXPECT_TRUE(fs::path(programs[3]).is_absolute() || programs[3].rfind("D:/", 0) == 0) << programs[3];
  EXPECT_EQ(programs[4], "/opt/lk/" + bridge);
  const std::vector<std::string> libraries = texts(sdk_library_candidates(development));
  ASSERT_EQ(libraries.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(libraries.begin(), libraries.begin() + 3),
            (std::vector<std::string>{"dlls/VantorSDK.dll", "resources/dlls/VantorSDK.dll",
                                      "../VantorL/dlls/VantorSDK.dll"}));
}

TEST(BridgeFilesTest, OnlyARegularFileCounts) {
  const test::TempDir launcher;
  const std::string bridge = platform::program_file_name("vantorsdk-bridge");
  fs::create_directories(launcher.path() / bridge);  // a folder of that name
  fs::create_directories(launcher.path() / "bin");
  std::ofstream(launcher.path() / "bin" / bridge) << "#!/bin/sh\n";
  std::ofstream(launcher.path() / "resources" / "dlls" / "VantorSDK.dll");  // folder missing: nothing made
  const FileSearch search{.launcher_folder = launcher.path(), .development = false};
  // The first candidate exists but is a folder, so the search goes on to bin/.
  EXPECT_EQ(find_bridge_program(search), launcher.path() / ("bin/" + bridge));
  EXPECT_EQ(find_sdk_dll(search), std::nullopt);
  std::ofstream(launcher.path() / "VantorSDK.dll") << "library";
  EXPECT_EQ(find_sdk_dll(search), launcher.path() / "VantorSDK.dll");
}

}  // namespace
}  // namespace lk::bridge
