/*
 * Runs the emulated reg tool through run_system_tool and checks its exit codes and texts byte for
 * byte, partly against recorded fixtures. Tests on RegEmulationTest write values with add, then
 * query or damage the store in their own temporary folder, so state passes from one command to the
 * next only through the store file. One test starts child processes that share a store. The
 * SystemToolStartTest cases check which tools can be started at all, and what error a refused
 * start gives.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "tool_output_parsers.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;
using lk::testing::platform_fixture;

// The key contains no blanks, but its values do. WOW6432Node is where 64-bit Windows keeps the
// entries of 32-bit programs.
constexpr const char* kUninstallKey =
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Emberwake_review";
// The same text is expected for a missing key and for a missing value. The carriage return belongs
// to it, since the comparisons are exact.
constexpr const char* kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\r\n";

// Every test gets its own registry store through XDG_DATA_HOME.
class RegEmulationTest : public ::testing::Test {
 protected:
  void SetUp() override { m_environment.set("XDG_DATA_HOME", m_temp.path().string()); }

  // Has to name the file that the tool itself creates below XDG_DATA_HOME. Only the damaged store
  // test opens it directly.
  fs::path store_file() const { return m_temp.path() / "lklauncher-registry" / "registry.txt"; }

  // A tool that does not start is recorded as a failure and yields exit code -1 with empty texts,
  // so callers can go on comparing without checking for an error first.
  static SystemToolOutput reg(const std::vector<std::string>& arguments) {
    Result<SystemToolOutput> output = run_system_tool("reg", arguments);
    EXPECT_TRUE(output);
    return output ? *output : SystemToolOutput{-1, {}, {}};
  }

  // Passes /f so that an existing value is replaced without a question. ASSERT_EQ returns from
  // this helper only, so the calling test carries on after a failed add.
  static void add(const std::string& key, const std::string& name, const std::string& type,
                  const std::string& data) {
    const SystemToolOutput output = reg({"add", key, "/v", name, "/t", type, "/d", data, "/f"});
    ASSERT_EQ(output.exit_code, 0) << output.standard_error;
  }

  // Declared before m_environment, so it is destroyed after it: the old XDG_DATA_HOME is back
  // before the folder object goes away.
  lk::testing::TempFolder m_temp;
  lk::testing::ScopedEnvironment m_environment;
};

TEST_F(RegEmulationTest, UninstallEntryListsAsRegDoes) {
  // Three blanks in a row, to tell the raw listing from the parsed value: the parser returns the
  // path with a single blank.
  const char* folder = "C:\\Games\\Ember   Wake";
  add(kUninstallKey, "DisplayName", "REG_SZ", "Emberwake (REVIEW)");
  add(kUninstallKey, "DisplayVersion", "REG_SZ", "1.4.2");
  add(kUninstallKey, "InstallLocation", "REG_SZ", folder);
  add(kUninstallKey, "UninstallString", "REG_SZ", "\"C:\\Games\\Ember   Wake\\uninstall.exe\"");
  add(kUninstallKey, "QuietUninstallString", "REG_SZ", "\"C:\\Games\\Ember   Wake\\uninstall.exe\" /S");
  add(kUninstallKey, "InstallDate", "REG_SZ", "20261221");
  // The data is given in decimal. reg lists a REG_DWORD in hexadecimal, where 2949120 is 0x2d0000.
  add(kUninstallKey, "EstimatedSize", "REG_DWORD", "2949120");

  const SystemToolOutput listing = reg({"query", kUninstallKey});
  EXPECT_EQ(listing.exit_code, 0);
  // The whole text is compared, so the order of the values and the column spacing count too.
  EXPECT_EQ(listing.standard_output, platform_fixture("reg_query_uninstall_key.txt"));
  EXPECT_EQ(listing.standard_error, "");
  // Read back as the launcher reads it: runs of blanks become one.
  EXPECT_EQ(lk::testing::reg_query_value(listing.standard_output, "InstallLocation"),
            "C:\\Games\\Ember Wake");
  EXPECT_EQ(lk::testing::reg_query_value(listing.standard_output, "DisplayVersion"), "1.4.2");
  // "Install" is only the start of InstallLocation and InstallDate. Getting no value shows that
  // the parser matches whole names.
  EXPECT_EQ(lk::testing::reg_query_value(listing.standard_output, "Install"), std::nullopt);
}

TEST_F(RegEmulationTest, KeyWithDefaultValueTypesAndSubkeysListsAsRegDoes) {
  const std::string key = "HKCU\\Software\\Vantor\\Emberwake";
  // /ve addresses the unnamed default value, and without /t the type is REG_SZ.
  ASSERT_EQ(reg({"add", key, "/ve", "/d", "Emberwake", "/f"}).exit_code, 0);
  add(key, "Language_h2873", "REG_DWORD", "12");
  add(key, "unity.player_session_count_h922449978", "REG_BINARY", "0a1b00ff");
  // The largest 64-bit value, given in hexadecimal, so that a signed or narrower conversion would
  // show.
  add(key, "Stamp", "REG_QWORD", "0xFFFFFFFFFFFFFFFF");
  add(key, "Empty", "REG_SZ", "");
  // An add without /v or /ve creates a key that holds no values, which still has to appear as a
  // subkey.
  ASSERT_EQ(reg({"add", key + "\\unity.cloud", "/f"}).exit_code, 0);
  add(key + "\\Graphics", "Quality", "REG_DWORD", "3");
  // Grandchildren are not listed.
  add(key + "\\Graphics\\Deep", "Level", "REG_DWORD", "1");

  // Long root name and different case from the adds above. Both spellings have to lead to the same
  // key.
  const SystemToolOutput listing = reg({"query", "hkey_current_user\\SOFTWARE\\vantor\\EMBERWAKE"});
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_EQ(listing.standard_output, platform_fixture("reg_query_key_with_subkeys.txt"));
}

TEST_F(RegEmulationTest, OneValueQueryListsAsRegDoes) {
  // Written with the short root and "Mode", then queried with the long root and "mode". The parser
  // afterwards finds the value under its stored spelling.
  add("HKLM\\SOFTWARE\\Vantor\\Launcher", "Mode", "REG_SZ", "review");
  const SystemToolOutput listing =
      reg({"query", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantor\\Launcher", "/v", "mode"});
  EXPECT_EQ(listing.exit_code, 0);
  EXPECT_EQ(listing.standard_output, platform_fixture("reg_query_mode_value.txt"));
  EXPECT_EQ(lk::testing::reg_query_value(listing.standard_output, "Mode"), "review");
}

// One command line with everything it must answer. The name is used only in failure messages.
struct RegStep {
  const char* name;
  std::vector<std::string> arguments;
  int exit_code;
  std::string standard_output;
  std::string standard_error;
};

// The steps share one store and run in order, so each depends on what the earlier ones left
// behind. Moving or removing a step changes what later ones should expect.
TEST_F(RegEmulationTest, CommandsAnswerWithRegsTextsAndExitCodes) {
  const std::string key = "HKCU\\Software\\Vantor\\Games\\emberwake";
  // Listings show the long root name and the key's case as first written, even when the query
  // spells it differently.
  const std::string listed = "HKEY_CURRENT_USER\\Software\\Vantor\\Games\\emberwake";
  const std::string success = platform_fixture("reg_success.txt");
  const std::string invalid_add = platform_fixture("reg_add_invalid_syntax.txt");
  // Language is written, refused an overwrite and still reads "ko", then is deleted. The rejected
  // adds must store nothing: "key stays" expects an empty listing after them. 4294967296 is one
  // more than a REG_DWORD can hold, and "abc" is not a whole number of bytes. Deleting Games takes
  // emberwake with it but leaves Vantor, which the first add created on the way.
  const RegStep steps[] = {
      {"query before any write", {"query", key}, 1, "", kNotFound},
      {"add", {"add", key, "/v", "Language", "/t", "REG_SZ", "/d", "ko", "/f"}, 0, success, ""},
      {"query ignores case",
       {"query", "hkcu\\software\\VANTOR\\games\\Emberwake", "/v", "LANGUAGE"},
       0,
       "\r\n" + listed + "\r\n    Language    REG_SZ    ko\r\n\r\n",
       ""},
      {"overwrite without /f is refused",
       {"add", key, "/v", "Language", "/d", "en"},
       1,
       "Value Language exists, overwrite(Yes/No)? \r\n",
       ""},
      {"value kept",
       {"query", key, "/v", "Language"},
       0,
       "\r\n" + listed + "\r\n    Language    REG_SZ    ko\r\n\r\n",
       ""},
      {"dword too large",
       {"add", key, "/v", "Size", "/t", "REG_DWORD", "/d", "4294967296", "/f"},
       1,
       "",
       invalid_add},
      {"dword not a number",
       {"add", key, "/v", "Size", "/t", "REG_DWORD", "/d", "12kb", "/f"},
       1,
       "",
       invalid_add},
      {"binary odd length",
       {"add", key, "/v", "Blob", "/t", "REG_BINARY", "/d", "abc", "/f"},
       1,
       "",
       invalid_add},
      {"unknown type", {"add", key, "/v", "X", "/t", "REG_LINK", "/d", "x", "/f"}, 1, "", invalid_add},
      {"default value not set",
       {"query", key, "/ve"},
       0,
       "\r\n" + listed + "\r\n    (Default)    REG_SZ    (value not set)\r\n\r\n",
       ""},
      {"missing value", {"query", key, "/v", "Missing"}, 1, "", kNotFound},
      {"delete missing value", {"delete", key, "/v", "Missing", "/f"}, 1, "", kNotFound},
      {"delete value", {"delete", key, "/v", "language", "/f"}, 0, success, ""},
      {"deleted value gone", {"query", key, "/v", "Language"}, 1, "", kNotFound},
      {"key stays", {"query", key}, 0, "", ""},
      {"delete key without /f asks",
       {"delete", key},
       1,
       "Permanently delete the registry key HKEY_CURRENT_USER\\Software\\Vantor\\Games\\emberwake (Yes/No)? "
       "\r\n",
       ""},
      {"delete key", {"delete", "HKEY_CURRENT_USER\\Software\\Vantor\\Games", "/f"}, 0, success, ""},
      {"subkey went with it", {"query", key}, 1, "", kNotFound},
      {"parent stays", {"query", "HKCU\\Software\\Vantor"}, 0, "", ""},
      {"delete missing key", {"delete", key, "/f"}, 1, "", kNotFound},
      {"unknown root", {"query", "HKXX\\Software"}, 1, "", platform_fixture("reg_invalid_key_name.txt")},
      {"remote machine",
       {"query", "\\\\server\\HKLM\\Software"},
       1,
       "",
       platform_fixture("reg_invalid_key_name.txt")},
      {"unknown operation", {"copy", key}, 1, "", "ERROR: Invalid syntax.\r\nType \"REG /?\" for usage.\r\n"},
      {"unknown option", {"add", key, "/x", "/f"}, 1, "", invalid_add},
  };
  // EXPECT rather than ASSERT lets the remaining steps run after a mismatch, though one wrong step
  // can make later ones fail as well.
  for (const RegStep& step : steps) {
    const SystemToolOutput output = reg(step.arguments);
    EXPECT_EQ(output.exit_code, step.exit_code) << step.name;
    EXPECT_EQ(output.standard_output, step.standard_output) << step.name;
    EXPECT_EQ(output.standard_error, step.standard_error) << step.name;
  }
}

TEST_F(RegEmulationTest, DataWithSpecialCharactersSurvivesTheStore) {
  // The store is read line by line, so a raw line break in the data would split a record. The
  // escaped bytes are one Korean syllable in UTF-8, and %PATH% must come back unexpanded. The key
  // name holds a tab as well.
  const std::vector<std::string> data = {"tab\there", "back\\slash\\", "line\nbreak", "\xED\x95\x9C",
                                         "%PATH%"};
  // All values are written before the first is read, so each early one also has to survive the
  // later writes.
  for (std::size_t index = 0; index < data.size(); ++index) {
    add("HKCU\\Software\\Odd\tKey", "v" + std::to_string(index), "REG_SZ", data[index]);
  }
  for (std::size_t index = 0; index < data.size(); ++index) {
    const SystemToolOutput output =
        reg({"query", "HKCU\\Software\\Odd\tKey", "/v", "v" + std::to_string(index)});
    // The match runs from the type column to the line end, so data that was cut short or extended
    // is not found.
    EXPECT_NE(output.standard_output.find("REG_SZ    " + data[index] + "\r\n"), std::string::npos) << index;
  }
}

TEST_F(RegEmulationTest, ADamagedStoreIsReportedAndLeftAlone) {
  add("HKCU\\Software\\Vantor", "Kept", "REG_SZ", "yes");
  // The single add above leaves four lines in the file, which makes the garbage the fifth, the
  // number expected in the message below.
  const std::string damaged = *read_file(store_file()) + "garbage line\n";
  ASSERT_TRUE(write_file_atomically(store_file(), damaged));

  const SystemToolOutput output = reg({"add", "HKCU\\Software\\Vantor", "/v", "New", "/d", "x", "/f"});
  EXPECT_EQ(output.exit_code, 1);
  // The message is checked in two pieces because the text between them is not fixed here.
  EXPECT_TRUE(output.standard_error.starts_with("ERROR: the registry store ")) << output.standard_error;
  EXPECT_NE(output.standard_error.find("is damaged: line 5: unknown record"), std::string::npos)
      << output.standard_error;
  // The refused add must not rewrite the file, not even to drop the bad line, so the bytes are
  // compared with what was put there.
  EXPECT_EQ(*read_file(store_file()), damaged);
}

// Twelve processes add 15 values each to one key, 180 in all. If one writer saved a stale copy of
// the store over another's change, a value would be missing at the end.
TEST_F(RegEmulationTest, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  constexpr int kWriters = 12;
  constexpr int kValuesEach = 15;
  std::vector<ChildProcess> writers;
  // All writers are started before any is waited for. Waiting inside this loop would run them one
  // after another and test nothing concurrent.
  for (int writer = 0; writer < kWriters; ++writer) {
    Result<ChildProcess> child =
        ChildProcess::start({.program = LK_TEST_CHILD,
                             .arguments = {"reg-add-many", "HKCU\\Software\\Shared",
                                           "w" + std::to_string(writer) + "_", std::to_string(kValuesEach)}});
    ASSERT_TRUE(child);
    writers.push_back(std::move(*child));
  }
  for (ChildProcess& writer : writers) {
    const Result<ProcessOutcome> outcome = writer.wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->exit_code, 0) << outcome->standard_error;
  }
  const SystemToolOutput listing = reg({"query", "HKCU\\Software\\Shared"});
  for (int writer = 0; writer < kWriters; ++writer) {
    for (int index = 0; index < kValuesEach; ++index) {
      // Names run from w0_0 to w11_14, and each value is expected to hold its own name as data, so
      // a mixed-up write shows as well as a lost one.
      const std::string name = "w" + std::to_string(writer) + "_" + std::to_string(index);
      EXPECT_EQ(lk::testing::reg_query_value(listing.standard_output, name), name);
    }
  }
}

#if LK_DEVELOPMENT_BUILD
// The tool is blocked as "reg" and started as "REG", so the block has to ignore case. tasklist
// must still start.
TEST(SystemToolStartTest, AToolMadeUnstartableFailsAsAMissingProgram) {
  set_system_tool_startable_for_testing("reg", false);
  const Result<SystemToolOutput> refused = run_system_tool("REG", {"query", "HKCU\\Software"});
  // Restored before the first assertion, because a failing ASSERT leaves the test and would keep
  // reg blocked for later tests in this process.
  set_system_tool_startable_for_testing("reg", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "No such file or directory (os error 2)");
  EXPECT_TRUE(run_system_tool("tasklist", {"/FI", "PID eq 1", "/FO", "CSV", "/NH"}));
}

TEST(SystemToolStartTest, ToolsNamedInTheVariableCannotBeStarted) {
  struct Row {
    std::string list;
    bool reg_starts;
    bool tasklist_starts;
  };
  // Names are separated by commas and compared whole and without regard to case: "regedit," blocks
  // neither reg nor tasklist.
  const Row rows[] = {
      {"reg", false, true}, {"TASKLIST,reg", false, false}, {"regedit,", true, true}, {"", true, true}};
  lk::testing::TempFolder store;
  for (const Row& row : rows) {
    // Created anew in each pass, so both variables are put back before the next row sets them.
    lk::testing::ScopedEnvironment environment;
    environment.set(std::string(kUnstartableToolsVariableForTesting), row.list);
    environment.set("XDG_DATA_HOME", store.path().string());
    // Only the start counts here. Querying a key that does not exist exits with 1 but is still a
    // successful start.
    EXPECT_EQ(static_cast<bool>(run_system_tool("reg", {"query", "HKCU\\Software"})), row.reg_starts)
        << row.list;
    EXPECT_EQ(static_cast<bool>(run_system_tool("tasklist", {"/FI", "PID eq 1"})), row.tasklist_starts)
        << row.list;
  }
}
#endif

// A name without an emulation fails with the same message as a blocked tool. This test is outside
// the development-build condition, so it is compiled in every build.
TEST(SystemToolStartTest, AnUnknownToolCannotBeStarted) {
  const Result<SystemToolOutput> output = run_system_tool("powershell", {"-Command", "exit"});
  ASSERT_FALSE(output);
  EXPECT_EQ(output.error().message(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace lk::platform
