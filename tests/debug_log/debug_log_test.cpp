/*
 * Checks the launcher's debug log from its switches down to the bytes in the file. The fixture
 * gives each test an empty temporary data folder and clears the environment variable and the
 * recorded arguments, so the log starts switched off. A test then turns it on by variable,
 * argument or marker file, writes through the logging calls and compares the text read back from
 * disk. The two table tests at the end need no folder: they call the escaping and masking
 * functions directly.
 */
#include "debug_log/debug_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "config/process_arguments.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "support/temp_dir.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

class DebugLogTest : public testing::Test {
 protected:
  // The variable and the recorded arguments belong to the whole process, so a value from the
  // developer's shell or an earlier test would otherwise switch the log on here.
  void SetUp() override {
    ASSERT_TRUE(platform::unset_environment("LK_LAUNCHER_DEBUG"));
    record_process_arguments({"lklauncher"});
    config.data_dir = dir.path();
  }
  void TearDown() override {
    (void)platform::unset_environment("LK_LAUNCHER_DEBUG");
    record_process_arguments({});
  }

  // A log that cannot be read counts as empty text, so a test expecting a line fails on its own
  // comparison.
  std::string log_text() const { return platform::read_file(debug_log_path(config)).value_or(""); }

  test::TempDir dir;
  AppConfig config;
};

struct SwitchCase {
  std::string value;
  bool on;
};

// The words count in all lower or all upper case only: "True" is refused, and spaces around a word
// are not trimmed. No marker or argument is set here, so the variable alone decides.
TEST_F(DebugLogTest, EnvironmentSwitchTakesOnlyTheExactWords) {
  const SwitchCase cases[] = {{"true", true},   {"TRUE", true},  {"yes", true}, {"YES", true},
                              {"1", true},      {"True", false}, {"on", false}, {"2", false},
                              {" true", false}, {"yes ", false}, {"", false}};
  for (const SwitchCase& c : cases) {
    ASSERT_TRUE(platform::set_environment("LK_LAUNCHER_DEBUG", c.value));
    EXPECT_EQ(is_debug_enabled(config), c.on) << "'" << c.value << "'";
  }
  ASSERT_TRUE(platform::unset_environment("LK_LAUNCHER_DEBUG"));
  EXPECT_FALSE(is_debug_enabled(config));
}

TEST_F(DebugLogTest, OwnArgumentSwitchesTheLogOn) {
  // The argument must match as a whole, so a form with a value attached does not count.
  record_process_arguments({"lklauncher", "--lk-debug=1"});
  EXPECT_FALSE(is_debug_enabled(config));
  // The switch is found behind another argument too; its position does not matter.
  record_process_arguments({"lklauncher", "lklauncher://auth", "--lk-debug"});
  EXPECT_TRUE(is_debug_enabled(config));
  EXPECT_TRUE(debug_switch_given());
}

TEST_F(DebugLogTest, MarkerOfAnyContentSwitchesOnUntilRemoved) {
  // The marker's existence is what counts, not its text, so even an empty file switches the log
  // on.
  std::ofstream(debug_marker_path(config)).close();  // empty
  EXPECT_TRUE(is_debug_enabled(config));
  EXPECT_FALSE(debug_switch_given()) << "the marker alone does not open the developer tools";
  debug_log_str(config, "first", "written");
  // The switch is looked up again at each write: removing the marker between two calls drops the
  // second line without any restart.
  fs::remove(debug_marker_path(config));
  debug_log_str(config, "second", "dropped");
  const std::string text = log_text();
  EXPECT_NE(text.find("[first] written\n"), std::string::npos);
  EXPECT_EQ(text.find("second"), std::string::npos);
}

TEST_F(DebugLogTest, LineHasUtcTimeStampKeyAndMessage) {
  ASSERT_TRUE(set_debug_marker(config, true));
  debug_log(config, "app.start", "mode=live, version=2.0.14");
  debug_log(config, "multi", "one\ntwo");
  // The raw string holds real line breaks after each entry and regex_match must cover the whole
  // file, so exactly these two lines may exist. The fraction of a second may be absent or have 3,
  // 6 or 9 digits, while the offset must read +00:00. In the second entry the message's line break
  // has to appear as a backslash and an n.
  const std::regex lines(
      R"(\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00\] \[app\.start\] mode=live, version=2\.0\.14
\[[^\]]+\] \[multi\] one\\ntwo
)");
  EXPECT_TRUE(std::regex_match(log_text(), lines)) << log_text();
}

// A user's data folder may have any name: the log opens from the path, not
// from text in the system's code page.
TEST_F(DebugLogTest, LogIsWrittenInAFolderNamedOutsideAscii) {
  const fs::path folder = dir.path() / text::utf8_to_path("Émberwake ✓ 漢字");
  config.data_dir = folder;
  // The folder has to exist before the marker is written, since set_debug_marker does not create
  // it.
  fs::create_directories(folder);
  ASSERT_TRUE(set_debug_marker(config, true));
  debug_log(config, "app.start", "data_dir=" + text::path_to_utf8(folder));
  // The path is spelled out here instead of taken from debug_log_path, which also pins down the
  // log's place and name.
  const std::string log = platform::read_file(folder / "logs" / "launcher-debug.log").value_or("<missing>");
  EXPECT_NE(log.find("] [app.start] data_dir=" + text::path_to_utf8(folder) + "\n"), std::string::npos)
      << log;
}

TEST_F(DebugLogTest, MarkerIsWrittenAndRemoved) {
  // Switching off when there is no marker is a success, not an error.
  ASSERT_TRUE(set_debug_marker(config, false));
  EXPECT_FALSE(fs::exists(debug_marker_path(config)));
  ASSERT_TRUE(set_debug_marker(config, true));
  EXPECT_EQ(platform::read_file(debug_marker_path(config)).value_or(""), "enabled");
  ASSERT_TRUE(set_debug_marker(config, false));
  EXPECT_FALSE(fs::exists(debug_marker_path(config)));
}

TEST_F(DebugLogTest, MarkerFailureIsTheSystemText) {
  // The data folder itself does not exist, so the marker cannot be created and the call has to
  // report it.
  config.data_dir = dir.path() / "missing";
  Result<void> written = set_debug_marker(config, true);
  ASSERT_FALSE(written);
  // Only the start of the suffix is compared, because the system's wording and error number differ
  // between platforms.
  EXPECT_NE(written.error().message().find("(os error "), std::string::npos);
}

TEST_F(DebugLogTest, FileNamedLogsDropsTheLineSilently) {
  ASSERT_TRUE(set_debug_marker(config, true));
  // A plain file now occupies the name the log folder needs. The logging call must return normally
  // and leave that file in place.
  std::ofstream(dir.path() / "logs").close();
  debug_log_str(config, "event", "message");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "logs"));
}

TEST_F(DebugLogTest, ConcurrentWritersNeverInterleaveLines) {
  ASSERT_TRUE(set_debug_marker(config, true));
  constexpr int kThreads = 4;
  constexpr int kLines = 50;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i)
        debug_log(config, "thread." + std::to_string(t), std::string(200, 'x'));
    });
  }
  for (std::thread& writer : writers)
    writer.join();
  // Read only after every writer has joined, so all 4 * 50 = 200 lines must be there.
  std::istringstream lines(log_text());
  const std::regex whole(R"(\[[^\]]+\] \[thread\.\d\] x{200})");
  int count = 0;
  // The count rises for damaged lines as well: the pattern catches two lines mixed together, and
  // the total catches lines lost or split.
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_TRUE(std::regex_match(line, whole)) << line;
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(DebugLogTest, SecretsNeverReachTheFile) {
  ASSERT_TRUE(set_debug_marker(config, true));
  // The link is replaced as a whole, not just the value of its code, and the words around it stay.
  debug_log_str(config, "web_auth.link", "got lklauncher://auth?version=1&code=SECRETCODE from argv");
  const std::string text = log_text();
  EXPECT_EQ(text.find("SECRETCODE"), std::string::npos) << text;
  EXPECT_NE(text.find("got <sign-in link> from argv"), std::string::npos) << text;
}

TEST_F(DebugLogTest, ALineBreakInAValueCannotForgeALine) {
  ASSERT_TRUE(set_debug_marker(config, true));
  // The text after the line break imitates a complete log entry. Escaped, it stays inside the
  // first entry, so two calls give exactly two line breaks in the file.
  debug_log_str(config, "auth.login", "user=alice\n[2026-01-02T03:04:05+00:00] [auth.ok] user=admin");
  // A masked value ends at the control character: "hunter2" stops before \r and "abc" before \t,
  // so next=1 stays readable.
  debug_log_str(config, "auth.login", "password=hunter2\r\nnext=1, token=abc\tx");
  const std::string text = log_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_NE(text.find("] [auth.login] user=alice\\n[2026-01-02T03:04:05+00:00] [auth.ok] user=admin\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("] [auth.login] password=***\\r\\nnext=1, token=***\\tx\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
}

// Besides the ASCII controls, the two-byte UTF-8 forms of U+0080 to U+009F are escaped. The cases
// around that range must stay as they are: U+00A0 just past its end, U+2028, a lone lead byte, and
// a backslash that was already in the text. The case with a NUL gives its length, as the literal
// would otherwise end at "a".
TEST(EscapeControlCharactersTest, EscapesControlsAndNothingElse) {
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"plain text, 한국어 and \\n as typed", "plain text, 한국어 and \\n as typed"},
      {"a\nb", "a\\nb"},
      {"a\rb", "a\\rb"},
      {"a\tb", "a\\tb"},
      {std::string("a\0b", 3), "a\\u0000b"},
      {"\x01\x1b[31m\x1f", "\\u0001\\u001b[31m\\u001f"},
      {"del\x7f", "del\\u007f"},
      {"next line\xc2\x85 and \xc2\x9f", "next line\\u0085 and \\u009f"},
      {"\xc2\xa0 no-break space and \xe2\x80\xa8 line separator stay",
       "\xc2\xa0 no-break space and \xe2\x80\xa8 line separator stay"},
      {"broken \xc2", "broken \xc2"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(escape_control_characters(c.message), c.shown) << c.message;
}

struct MaskCase {
  std::string message;
  std::string masked;
};

// Keys are matched as whole names: code is masked but exit_code is not. In JSON the value runs to
// its real closing quote, so the escaped quote in x\"y does not end it early and leave y behind. A
// link is recognised with or without slashes after the scheme.
TEST(MaskSecretsTest, MasksSecretValuesAndLinks) {
  const MaskCase cases[] = {
      {"user=alice, password=hunter2, ok=1", "user=alice, password=***, ok=1"},
      {"token=abc&refresh_token=def", "token=***&refresh_token=***"},
      {R"({"token":"abc","userId":"u1","refreshToken": "x\"y"})",
       R"({"token":"***","userId":"u1","refreshToken": "***"})"},
      {"code=C0DE", "code=***"},
      {"exit_code=3, status=ok", "exit_code=3, status=ok"},
      {"open lklauncher-dev:auth?code=1 now", "open <sign-in link> now"},
      {"mode=live, version=2.0.14", "mode=live, version=2.0.14"},
  };
  for (const MaskCase& c : cases)
    EXPECT_EQ(mask_secrets(c.message), c.masked) << c.message;
}

}  // namespace
}  // namespace lk
