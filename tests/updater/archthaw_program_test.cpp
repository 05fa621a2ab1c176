// archthaw run as a real child process; its failure box is answered from a
// scripted box folder.
#include <gtest/gtest.h>

#include "platform/message_box/scripted_box_folder.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "updater_home.h"
#ifdef _WIN32
#include "archive/entry_name.h"
#include "support/win32/command_record.h"
#include "text/path_text.h"
#include "updater/archthaw_run.h"
#endif

namespace lk::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// The program is started from the build tree, under the file name the platform gives it.
const fs::path kArchthaw =
    fs::path(LK_BINARY_DIR) / "src/bin/lklauncher" / platform::program_file_name("archthaw");

// Gives each test its own install folder, scripted boxes and package path. The order of the
// members matters: boxes and package are built from home.root(), so home must be declared first.
class ArchthawTest : public ::testing::Test {
 protected:
  UpdaterHome home;
  ScriptedBoxFolder boxes{home.root() / "boxes"};
  fs::path package = home.root() / "update.zip";

  // Returns the exit code, or -1 when the program could not be run or left no code, which matches
  // neither 0 nor 1. The program must also print nothing to standard output; what it has to say
  // goes into the box.
  int run(const std::vector<std::string>& arguments) const {
    Result<platform::ProcessOutcome> ran = platform::run_process(
        {.program = kArchthaw, .arguments = arguments, .environment = boxes.environment()},
        {.timeout = std::chrono::seconds(60)});
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ran && ran->standard_output.empty());
    return ran && ran->exit_code ? *ran->exit_code : -1;
  }
};

TEST_F(ArchthawTest, UnpacksOverTheFolderAndKeepsTheArchive) {
  UpdaterHome::put(home.install(), "app.exe", "old");
  write_zip(package, {package_entry("app.exe", "new"), package_entry("sub/b.dll", "b")});
  // No answers are scripted since no box is expected, and the empty log at the end confirms it.
  boxes.set_answers({});
  EXPECT_EQ(run({"--pid", "4294967295", "--zip", package.string(), "--target", home.install().string()}), 0);
  // In a Tree a folder has a trailing slash and an empty text, so this also shows that sub was
  // created and that app.exe was overwritten.
  EXPECT_EQ(tree_of(home.install()), (Tree{{"app.exe", "new"}, {"sub/", ""}, {"sub/b.dll", "b"}}));
  EXPECT_TRUE(fs::exists(package));
  EXPECT_TRUE(boxes.logged_boxes().empty());
}

TEST_F(ArchthawTest, AFailureIsShownInTheUpdaterBox) {
  UpdaterHome::put(home.install(), "app.exe", "old");
  // The good entry comes before the bad one on purpose. app.exe still reads "old" afterwards, so
  // one unsafe name rejects the whole archive and not just its own entry.
  write_zip(package, {package_entry("app.exe", "new"), package_entry("it's/../../x.dll", "x")});
  boxes.set_answers({"ok"});
  EXPECT_EQ(run({"--zip", package.string(), "--target", home.install().string(), "--pid", "4294967295"}), 1);
  EXPECT_EQ(
      boxes.logged_boxes(),
      (std::vector<std::string>{
          R"({"title":"LKLauncher Updater","text":"unsafe zip entry rejected: it's/../../x.dll","buttons":"ok","icon":"error"})"}));
  EXPECT_EQ(tree_of(home.install()), (Tree{{"app.exe", "old"}}));
}

#ifdef _WIN32
// Without scripted answers the box runs for real: the test prefix's
// powershell.exe, the command recorder, gets the script. An entry name with
// a typographic quote and "@" on a line of its own reaches it only as
// base64.
TEST_F(ArchthawTest, AFailureReachesPowerShellAsTheUpdaterBoxScript) {
  UpdaterHome::put(home.install(), "app.exe", "old");
  // The three escaped bytes are the UTF-8 form of a left single quotation mark, which PowerShell
  // accepts as a quote. The last hex escape ends at "@" because that is no hex digit.
  const std::string hostile = "a/../b\n\xE2\x80\x98@; exit 7 #";
  write_zip(package, {package_entry(hostile, "x")});
  const fs::path record = home.root() / "powershell.json";
  // Started directly and not through run(), which would pass the scripted boxes' environment. Here
  // the child gets the variable naming the record file instead.
  Result<platform::ProcessOutcome> ran = platform::run_process(
      {.program = kArchthaw,
       .arguments = {"--zip", text::path_to_utf8(package), "--target", text::path_to_utf8(home.install()),
                     "--pid", "4294967295"},
       .environment = {{std::string(kCommandRecordFileVariable), text::path_to_utf8(record)}}},
      {.timeout = std::chrono::seconds(60)});
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->exit_code, 1);
  Result<CommandRecord> box = read_command_record(record);
  ASSERT_TRUE(box) << box.error().message();
  // The expected text goes through printable_entry_name as well, since the name contains a line
  // feed.
  EXPECT_EQ(box->script, updater::unzip_error_box_script("unsafe zip entry rejected: " +
                                                         archive::printable_entry_name(hostile)));
  // "exit 7" contains a blank, which base64 never does, so finding it would mean the name stands
  // in the script as plain text.
  EXPECT_EQ(box->script.value_or("").find("exit 7"), std::string::npos);
  EXPECT_EQ(tree_of(home.install()), (Tree{{"app.exe", "old"}}));
}
#endif

}  // namespace
}  // namespace lk::test
