/*
 * Starts the LK_TEST_CHILD program through run_elevated() and checks both the returned code and
 * what the program received. The program reports through a named pipe whose path is one of its
 * arguments, so a line read from the pipe proves that the path arrived intact. Codes above 32 mean
 * started; the failure table expects small codes instead.
 */
#include "platform/elevation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

TEST(ElevationTest, StartsTheProgramWithTheParametersSplitByTheCommandLineRules) {
  lk::testing::TempFolder temp;
  fs::create_directory(temp.path() / "with space");
  const fs::path fifo = temp.path() / "with space" / "report";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const std::intptr_t code = run_elevated(LK_TEST_CHILD, "report \"" + fifo.string() + "\"");
  EXPECT_GT(code, 32);
  std::string report;
  std::getline(std::ifstream(fifo), report);  // waits for the started program
  ASSERT_FALSE(report.empty());
  // Detached: another session, not our child, in our working folder.
  std::istringstream fields(report);
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t session = 0;
  std::string folder;
  fields >> pid >> parent >> session >> folder;
  EXPECT_NE(parent, ::getpid());
  EXPECT_NE(session, ::getsid(0));
  EXPECT_EQ(folder, fs::current_path().string());
}

TEST(ElevationTest, ArgumentsGivenOneByOneArriveUnchangedWhateverTheirCommandLine) {
  lk::testing::TempFolder temp;
  // On Linux a backslash is an ordinary character in a file name, so this folder's name really
  // ends in one, right after a space.
  fs::create_directory(temp.path() / "ends in \\");
  const fs::path fifo = temp.path() / "ends in \\" / "report";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // The text would split differently; only Windows hands it on.
  const std::intptr_t code = run_elevated(LK_TEST_CHILD, {"report", fifo.string()}, "report \"unused\\\"");
  EXPECT_GT(code, 32);
  std::string report;
  std::getline(std::ifstream(fifo), report);
  EXPECT_FALSE(report.empty());
}

TEST(ElevationTest, FailuresKeepTheShellExecuteCodes) {
  lk::testing::TempFolder temp;
  std::ofstream(temp.path() / "plain.txt") << "not a program";
  struct Row {
    fs::path program;
    std::intptr_t code;
  };
  // A missing last part gives 2, a file used as a folder gives 3, and a file or folder that cannot
  // be executed gives 5. The bare name sh gives 2, so it is not looked up in PATH.
  const Row rows[] = {
      {temp.path() / "missing.exe", 2},
      {temp.path() / "plain.txt" / "below.exe", 3},
      {temp.path() / "plain.txt", 5},
      {temp.path(), 5},
      {"sh", 2},
  };
  for (const Row& row : rows)
    EXPECT_EQ(run_elevated(row.program, "--elevated"), row.code) << row.program;
}

}  // namespace
}  // namespace lk::platform
