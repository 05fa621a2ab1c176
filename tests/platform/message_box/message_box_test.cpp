// Boxes answered from a script, by the test program run as a real child, and
// the box without a display.
#include "platform/message_box/message_box.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "box_program.h"
#include "platform/message_box/scripted_message_box.h"
#include "scripted_box_folder.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using testing::box_program;
using testing::BoxArguments;
using testing::kBoxProgramTimeout;

// One lookup in a fixed answer list: the box's number, counted from 0, the buttons it has, and the
// answer it must get.
struct AnswerCase {
  std::size_t box_number;
  MessageBoxButtons buttons;
  MessageBoxAnswer expected;
};

class ScriptedAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ScriptedAnswerTest, TakesTheLineOfTheBoxWhenItsButtonsCanGiveIt) {
  constexpr std::string_view kAnswers = "yes\n  no \r\nok\nnot_shown\nmaybe\nYES\n\n";
  EXPECT_EQ(scripted_answer(kAnswers, GetParam().box_number, GetParam().buttons), GetParam().expected);
}

// not_shown is accepted for both kinds of buttons, as the two rows for box 3 show.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptedAnswerTest,
    ::testing::Values(AnswerCase{0, MessageBoxButtons::yes_no, MessageBoxAnswer::yes},
                      AnswerCase{1, MessageBoxButtons::yes_no, MessageBoxAnswer::no},
                      AnswerCase{2, MessageBoxButtons::ok, MessageBoxAnswer::ok},
                      AnswerCase{3, MessageBoxButtons::yes_no, MessageBoxAnswer::not_shown},
                      AnswerCase{3, MessageBoxButtons::ok, MessageBoxAnswer::not_shown},
                      // An unknown word, a word in capitals, an empty line.
                      AnswerCase{4, MessageBoxButtons::yes_no, MessageBoxAnswer::not_shown},
                      AnswerCase{5, MessageBoxButtons::yes_no, MessageBoxAnswer::not_shown},
                      AnswerCase{6, MessageBoxButtons::ok, MessageBoxAnswer::not_shown},
                      // Past the end of the list.
                      AnswerCase{7, MessageBoxButtons::ok, MessageBoxAnswer::not_shown},
                      AnswerCase{40, MessageBoxButtons::yes_no, MessageBoxAnswer::not_shown},
                      // Answers the buttons cannot give.
                      AnswerCase{0, MessageBoxButtons::ok, MessageBoxAnswer::not_shown},
                      AnswerCase{2, MessageBoxButtons::yes_no, MessageBoxAnswer::not_shown}));

TEST(ScriptedBoxLine, IsOneLineOfJsonWithTheTextEscaped) {
  // The text mixes characters that JSON must escape (quotes, a newline, backslashes, a tab) with
  // ones that stay as they are (the apostrophe, @ and ü). The script is filled in so that it would
  // show if it ever reached the log.
  const MessageBoxRequest request{.title = "Uninstall failed",
                                  .text = "It's \"gone\":\n'@ C:\\Games\\Emberwake\tü",
                                  .buttons = MessageBoxButtons::yes_no,
                                  .icon = MessageBoxIcon::question,
                                  .powershell_script = "not logged"};
  EXPECT_EQ(scripted_box_line(request),
            R"({"title":"Uninstall failed","text":"It's \"gone\":\n'@ C:\\Games\\Emberwake\tü",)"
            R"("buttons":"yes_no","icon":"question"})");
}

// Gives each test a home and a script folder of its own and runs the box program in them as a
// child process. What a child prints is its answer; the boxes it was asked to show are read back
// from the log in the script folder.
class ScriptedBoxes : public ::testing::Test {
 protected:
  ProcessOptions scripted_program(const BoxArguments& box) const {
    return box_program(box, m_home.path(), m_boxes.environment());
  }

  // Runs one box to its end and returns what the program printed, which is the answer and a
  // newline. If the run itself fails, the reason is returned in its place, so the caller's
  // comparison fails and shows it.
  std::string answer_of(const BoxArguments& box) const {
    const Result<ProcessOutcome> outcome =
        run_process(scripted_program(box), {.timeout = kBoxProgramTimeout});
    if (!outcome) return "failed to run: " + outcome.error().message();
    EXPECT_EQ(outcome->exit_code, 0) << outcome->standard_error;
    return outcome->standard_output;
  }

  // Must stay declared before m_boxes, whose path is built from it. Members are destroyed in
  // reverse order, so the home also outlives the folder inside it.
  test::TempDir m_home;
  test::ScriptedBoxFolder m_boxes{m_home.path() / "boxes"};
};

TEST_F(ScriptedBoxes, EachProgramTakesTheNextAnswerAndLogsItsBox) {
  // Every answer_of() call is a new process, so the place in the list cannot be kept in the
  // program's memory. There are four answers for five boxes: the fifth gets not_shown and is
  // logged all the same.
  m_boxes.set_answers({"yes", "no", "ok", "not_shown"});
  EXPECT_EQ(answer_of({"yes_no", "question", "LKLauncher", "Remove Emberwake from:\n/games/ew\n\nContinue?"}),
            "yes\n");
  EXPECT_EQ(answer_of({"yes_no", "question", "LKLauncher", "Again?"}), "no\n");
  EXPECT_EQ(answer_of({"ok", "error", "LKLauncher Updater", "zip file does not exist: 'a.zip'"}), "ok\n");
  EXPECT_EQ(answer_of({"yes_no", "none", "Last", "Listed as not shown"}), "not_shown\n");
  EXPECT_EQ(answer_of({"ok", "none", "Uninstall complete", "Past the end of the list"}), "not_shown\n");
  EXPECT_EQ(
      m_boxes.logged_boxes(),
      (std::vector<std::string>{
          R"({"title":"LKLauncher","text":"Remove Emberwake from:\n/games/ew\n\nContinue?",)"
          R"("buttons":"yes_no","icon":"question"})",
          R"({"title":"LKLauncher","text":"Again?","buttons":"yes_no","icon":"question"})",
          R"({"title":"LKLauncher Updater","text":"zip file does not exist: 'a.zip'",)"
          R"("buttons":"ok","icon":"error"})",
          R"({"title":"Last","text":"Listed as not shown","buttons":"yes_no","icon":"none"})",
          R"({"title":"Uninstall complete","text":"Past the end of the list","buttons":"ok","icon":"none"})",
      }));
}

// Holds the gate of the test program shut: programs started with the gate's
// folder wait at it until the object goes away.
class Gate {
 public:
  explicit Gate(fs::path folder) : m_folder(std::move(folder)) {
    fs::create_directories(m_folder);
    // An flock belongs to the open file, not to the process. Without O_CLOEXEC a started program
    // would inherit the descriptor and keep the gate shut after the destructor has closed its own.
    m_fd = ::open((m_folder / "gate").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // An ASSERT cannot be used in a constructor, so a failure is recorded and construction goes
    // on.
    EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
  }
  // A copy would close the same descriptor a second time.
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  // Closing the last descriptor of the open file drops the lock, which lets the waiting programs
  // through.
  ~Gate() { ::close(m_fd); }

  const fs::path& folder() const { return m_folder; }

  // True once `count` programs wait at the gate (false after ten seconds).
  bool wait_for(std::uintmax_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::error_code error;
    // The size of the file is the count, one byte for each program that has arrived. While the
    // file does not exist, file_size() sets error, and the loop keeps waiting.
    while (fs::file_size(m_folder / "arrived", error) != count || error) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

 private:
  fs::path m_folder;
  int m_fd = -1;
};

TEST_F(ScriptedBoxes, ProgramsShowingBoxesAtOnceGetOneNumberEach) {
  constexpr int kPrograms = 12;
  // Box N is answered "yes" only for N = 0, 3, 6 and 9: two programs given
  // the same number would change the count.
  std::vector<std::string> answers;
  for (int box = 0; box < kPrograms; ++box)
    answers.push_back(box % 3 == 0 ? "yes" : "no");
  m_boxes.set_answers(answers);
  std::vector<ChildProcess> children;
  {
    // The gate is shut before the first program starts and opens at the end of this block. Without
    // it, early programs could finish before the last ones have started, and there would be no
    // race to test.
    const Gate gate(m_home.path() / "gate");
    for (int program = 0; program < kPrograms; ++program) {
      ProcessOptions options = scripted_program({"yes_no", "question", "Race", "Who first?"});
      // The gate's folder follows the box's own four arguments.
      options.arguments.push_back(gate.folder().string());
      Result<ChildProcess> child = ChildProcess::start(options);
      ASSERT_TRUE(child) << child.error().message();
      children.push_back(std::move(*child));
    }
    ASSERT_TRUE(gate.wait_for(kPrograms));
  }
  int yes = 0;
  // Which program gets which number is left to chance, so only the total of yes answers is
  // checked: 12 programs must give 4.
  for (ChildProcess& child : children) {
    const Result<ProcessOutcome> outcome = child.wait({.timeout = kBoxProgramTimeout});
    ASSERT_TRUE(outcome) << outcome.error().message();
    EXPECT_EQ(outcome->exit_code, 0) << outcome->standard_error;
    yes += outcome->standard_output == "yes\n" ? 1 : 0;
  }
  EXPECT_EQ(yes, kPrograms / 3);
  const std::vector<std::string> boxes = m_boxes.logged_boxes();
  ASSERT_EQ(boxes.size(), static_cast<std::size_t>(kPrograms));
  // The boxes are all alike, so the order of the log does not matter, but a line mixed with
  // another program's would not match.
  EXPECT_TRUE(std::all_of(boxes.begin(), boxes.end(), [](const std::string& line) {
    return line == R"({"title":"Race","text":"Who first?","buttons":"yes_no","icon":"question"})";
  }));
}

TEST_F(ScriptedBoxes, WithoutAnswerListEveryBoxIsNotShown) {
  // set_answers() is not called here. The missing list changes only the answer: the box is still
  // logged.
  EXPECT_EQ(answer_of({"yes_no", "question", "LKLauncher", "Continue?"}), "not_shown\n");
  EXPECT_EQ(m_boxes.logged_boxes().size(), 1u);
}

TEST_F(ScriptedBoxes, ALogThatCannotBeWrittenLeavesTheBoxNotShown) {
  // With the script folder gone the log cannot be opened. The program must still end normally,
  // which answer_of() checks through the exit code, and must not create the folder again.
  fs::remove_all(m_boxes.path());
  EXPECT_EQ(answer_of({"ok", "error", "LKLauncher", "Nowhere to log"}), "not_shown\n");
  EXPECT_FALSE(fs::exists(m_boxes.path()));
}

TEST(MessageBoxWithoutDisplay, IsNotShownButWrittenToStandardError) {
  const test::TempDir home;
  // nullopt removes a variable. Without the script folder the program tries to show a real box,
  // and without DISPLAY and WAYLAND_DISPLAY there is no screen to show it on.
  ProcessOptions program = box_program(
      {"yes_no", "question", "LKLauncher", "Remove Emberwake from:\n/games/ew\n\nContinue?"}, home.path(),
      {{std::string(kMessageBoxScriptDirVariableForTesting), std::nullopt},
       {"DISPLAY", std::nullopt},
       {"WAYLAND_DISPLAY", std::nullopt}});
  const Result<ProcessOutcome> outcome = run_process(program, {.timeout = kBoxProgramTimeout});
  ASSERT_TRUE(outcome) << outcome.error().message();
  // A box that cannot be shown is an answer and not a failure. Its text goes to standard error, so
  // standard output holds the answer alone.
  EXPECT_EQ(outcome->exit_code, 0);
  EXPECT_EQ(outcome->standard_output, "not_shown\n");
  EXPECT_EQ(outcome->standard_error, "LKLauncher: Remove Emberwake from:\n/games/ew\n\nContinue?\n");
}

}  // namespace
}  // namespace lk::platform
