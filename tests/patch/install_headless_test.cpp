// install_game end to end through the lk-headless tool as a real child
// process, against the local test server, and the crash safety of an
// installation killed at several points.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/lookup/uninstall_entry.h"
#include "json/reader.h"
#include "json/writer.h"
#include "patch/install_fixture.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "stores/launcher_config_store.h"
#include "support/headless_tool.h"
#include "support/test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// The path is put together from the build directory the compiler is given and the platform's own
// file name for the program, so the tests run the tool of this build and not one found on the
// search path.
const fs::path kTool =
    fs::path(LK_BINARY_DIR) / "tools" / "lk-headless" / platform::program_file_name("lk-headless");

// The payloads of the events named `name`, in order.
std::vector<json::Value> events(const test::HeadlessRun& run, std::string_view name) {
  std::vector<json::Value> found;
  // Both lookups are dereferenced unchecked: the filter leaves only lines that carry an event
  // member, and an event of the wanted name is expected to carry a payload.
  for (const json::Value& line : run.with_member("event")) {
    if (*line.find("event") == json::Value(name)) found.push_back(*line.find("payload"));
  }
  return found;
}

// Each test gets its own home directory, server and archive, and starts the tool as a fresh
// process on them. Whatever one run passes to the next therefore goes through files below the
// home, not through memory.
class InstallHeadlessTest : public testing::Test {
 protected:
  void SetUp() override {
    home.place_uninstaller_stand_in();
    // A fatal assertion in SetUp keeps the test body from running, so a tool that was not built
    // shows up here once and not as a row of failed runs.
    ASSERT_TRUE(fs::exists(kTool));
    server.serve(test::kArchivePath, {.body = archive});
    server.serve("/ewake/game/emberwake/live/gameinfo.json", {.body = records::game_info_to_json(info)});
  }

  // For the tests that start the process themselves because they need a shell in front of it or a
  // kill. The arguments must stay the same as those in run(), since both kinds of run work on one
  // installation.
  platform::ProcessOptions tool_options() const {
    platform::ProcessOptions options{
        .program = kTool,
        .arguments = {"--cdn-host", server.origin(), "--launcher-dir", home.launcher_dir().string()}};
    // These names are listed without a value, so that what the surrounding shell has set for them
    // does not decide how the tool behaves in a test.
    for (const char* name : {"APP_MODE", "AUTH_MODE", "SDK_TEST_MODE", "APP_VERSION", "HOMEPAGE_URL",
                             "LK_LAUNCHER_DEBUG", "LARKMOOR_API_BASE_URL", "API_SERVER_URL"}) {
      options.environment.push_back({name, std::nullopt});
    }
    for (platform::EnvironmentOverride& variable : test::home_environment(home.root()))
      options.environment.push_back(std::move(variable));
    return options;
  }

  // A command that fails is reported in its answer line and still leaves exit code 0, so this
  // check also holds for runs whose commands are refused. It is not fatal, because the result has
  // to be returned either way.
  test::HeadlessRun run(const std::vector<std::string>& input) const {
    test::HeadlessRun result = test::run_headless(
        home.root(), input, {"--cdn-host", server.origin(), "--launcher-dir", home.launcher_dir().string()});
    EXPECT_EQ(result.exit_code, 0) << result.error_output;
    return result;
  }

  // The id comes back in the answer and is what value(id) and error(id) look up, so it must be
  // unique within one run. The request is built from the fixture's current info; the two closing
  // braces end args and the command.
  std::string install_line(int id, const fs::path& where) const {
    return R"({"id":)" + std::to_string(id) + R"(,"cmd":"install_game","args":{"request":)" +
           test::install_request_json(where, info) + "}}";
  }

  // Worked out from entries at each call, so a test that replaces entries gets the matching tree,
  // provided it rebuilds archive from them too.
  std::map<std::string, std::string> installed_tree_expected() const {
    return test::fresh_install_tree(entries, info, home.launcher_dir());
  }

  // Checks the three things an install leaves behind: the files, the launcher's record and the
  // uninstall entry. The fatal assertion inside ends only this helper, not the test that called
  // it.
  void expect_installed() const {
    EXPECT_EQ(test::tree_difference(test::read_tree(folder), installed_tree_expected()), "");
    // The record is compared as text, so key order and indentation count as well. A missing file
    // reads as an empty string and fails the comparison. The paths go through the JSON writer to
    // be escaped as the tool would escape them.
    EXPECT_EQ(platform::read_file(home.data_dir() / "installed-games.json").value_or(""),
              "{\n  \"emberwake\": {\n    \"gameId\": \"emberwake\",\n    \"installPath\": " +
                  json::to_json(json::Value(folder.string())) +
                  ",\n    \"installedVersion\": \"1.0.0\",\n    \"executablePath\": " +
                  json::to_json(json::Value((folder / "Emberwake.exe").string())) + "\n  }\n}");
    AppConfig config = home.config();
    std::optional<records::InstalledGameInfo> entry = read_uninstall_entry(config, "emberwake");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->install_path, folder.string());
    EXPECT_EQ(entry->installed_version, "1.0.0");
  }

  // The order of these members matters, as they are initialised from top to bottom: archive is
  // zipped from entries, and folder is derived from home.
  test::GameTestHome home;
  test::HttpServer server;
  records::GameInfo info = test::test_game_info();
  std::vector<test::ZipWriterEntry> entries = test::game_entries(40, 8'000);
  std::string archive = test::zip_bytes(entries);
  fs::path folder = home.root() / "Games" / "Emberwake";
};

TEST_F(InstallHeadlessTest, FreshInstallThenStateIsReadyToPlay) {
  // Both commands go to one process, and the answers are told apart by id.
  const test::HeadlessRun installing = run({R"({"id":1,"cmd":"fetch_game_info"})", install_line(2, folder)});
  EXPECT_EQ(installing.value(1), json::parse(records::game_info_to_json(info)).value());
  EXPECT_EQ(installing.value(2), json::Value("readyToPlay"));
  const std::vector<json::Value> progress = events(installing, "operation-state-update");
  ASSERT_GE(progress.size(), 3u);
  EXPECT_EQ(*progress.front().find("phase"), json::Value("downloading"));
  EXPECT_EQ(*progress.back().find("phase"), json::Value("extracting"));
  EXPECT_EQ(*progress.back().find("percentage"), json::Value(100.0));
  // Comparing with a one-element list also proves that completion is announced exactly once.
  EXPECT_EQ(events(installing, "operation-complete"), std::vector<json::Value>{json::Value("readyToPlay")});
  EXPECT_TRUE(events(installing, "operation-error").empty());
  expect_installed();
  EXPECT_EQ(read_launcher_config(home.config())->default_install_path, folder.string());

  // A second process has no memory of the install, so readyToPlay must come from what is on disk,
  // while the operation state starts again at idle.
  const test::HeadlessRun after =
      run({R"({"id":1,"cmd":"check_game_state"})", R"({"id":2,"cmd":"get_operation_state"})"});
  EXPECT_EQ(after.value(1), json::Value("readyToPlay"));
  EXPECT_EQ(*after.value(2).find("phase"), json::Value("idle"));
}

TEST_F(InstallHeadlessTest, ResumesAPartialAndRestartsWhenRangeIsIgnored) {
  fs::create_directories(folder);
  const fs::path partial = folder / "Game.zip_v1.0.0.partial";
  // The first 5000 bytes are the true start of the archive, at offsets 0 to 4999. The next byte
  // needed is at offset 5000, hence the open-ended range expected below.
  ASSERT_TRUE(platform::write_file_atomically(partial, archive.substr(0, 5000)));
  EXPECT_EQ(run({install_line(1, folder)}).value(1), json::Value("readyToPlay"));
  EXPECT_EQ(server.requests_for(test::kArchivePath).back().header("Range"), "bytes=5000-");
  expect_installed();

  fs::remove_all(folder);
  fs::create_directories(folder);
  // These 5000 bytes are wrong on purpose. The server now answers with the whole archive, so a
  // tool that kept them and appended the body would end up with a broken zip; only starting the
  // file over gives the expected tree.
  ASSERT_TRUE(platform::write_file_atomically(partial, std::string(5000, 'x')));
  server.serve(test::kArchivePath, {.body = archive, .ranges = test::RangeHandling::Ignore});
  EXPECT_EQ(run({install_line(1, folder)}).value(1), json::Value("readyToPlay"));
  expect_installed();
}

TEST_F(InstallHeadlessTest, FailureTextsReachAnswerAndEvent) {
  records::GameInfo hostile = info;
  hostile.zip_file_name = "..\\Game.zip";
  // Written out by hand because install_line() always uses the fixture's info, not the altered
  // copy.
  const std::string hostile_line = R"({"id":1,"cmd":"install_game","args":{"request":)" +
                                   test::install_request_json(folder, hostile) + "}}";
  // The second command lacks its request. Its error reaches the answer alone: the event list
  // checked below holds only the first command's text.
  const test::HeadlessRun result = run({hostile_line, R"({"id":2,"cmd":"install_game","args":{}})"});
  EXPECT_EQ(result.error(1), "invalid zipFileName in the game information");
  EXPECT_EQ(events(result, "operation-error"),
            std::vector<json::Value>{json::Value("invalid zipFileName in the game information")});
  EXPECT_EQ(result.error(2),
            "invalid args `request` for command `install_game`: command install_game missing "
            "required key request");
  // The bad name is refused before any phase is reported.
  EXPECT_TRUE(events(result, "operation-state-update").empty());
  EXPECT_FALSE(fs::exists(home.root() / "Game.zip"));
}

TEST_F(InstallHeadlessTest, SecondInstallIsRefusedWhileOneRuns) {
  // The slow download keeps one install busy while the other command is read.
  server.serve(test::kArchivePath, {.body = archive, .bytes_per_second = 400'000});
  const test::HeadlessRun result = run({install_line(1, folder), install_line(2, folder)});
  const std::vector<std::string> answers = {result.error(1), result.error(2)};
  // Which of the two commands wins is left open. If id 1 wins, the refusal is answers[1], that is
  // id 2; if id 2 wins, the refusal is answers[0]. The refused one raises no operation-error
  // event, so a listener sees just the one completion.
  const bool first_won = result.value(1) == json::Value("readyToPlay");
  EXPECT_EQ(answers[first_won ? 1 : 0], "game operation in progress");
  EXPECT_EQ(result.value(first_won ? 1 : 2), json::Value("readyToPlay"));
  EXPECT_EQ(events(result, "operation-complete").size(), 1u);
  EXPECT_TRUE(events(result, "operation-error").empty());
  expect_installed();
}

TEST_F(InstallHeadlessTest, ArchiveAlreadyThereIsNotDownloadedAgain) {
  fs::create_directories(folder);
  ASSERT_TRUE(platform::write_file_atomically(folder / "Game.zip", archive));
  const test::HeadlessRun result = run({install_line(1, folder)});
  EXPECT_EQ(result.value(1), json::Value("readyToPlay"));
  // Asking for the headers is allowed, fetching the body is not.
  for (const test::RecordedRequest& request : server.requests_for(test::kArchivePath)) {
    EXPECT_EQ(request.method, "HEAD");
  }
  // The very first update already stands at 70 percent, so the download's share of the progress is
  // counted as done and not reported step by step.
  const json::Value first = events(result, "operation-state-update").front();
  EXPECT_EQ(*first.find("percentage"), json::Value(70.0));
  EXPECT_EQ(*first.find("currentFile"), json::Value("Game.zip"));
  expect_installed();
}

// An archive of the announced size that fails its checks is skipped as
// complete, fails extraction, and goes: the next install downloads it.
TEST_F(InstallHeadlessTest, ADamagedArchiveIsDownloadedAgainAtTheNextInstall) {
  std::string bad_data = archive;
  // XOR with a nonzero value is certain to change the byte, and the length stays the same, so a
  // check of the size alone cannot notice the damage.
  bad_data[bad_data.size() / 3] = static_cast<char>(bad_data[bad_data.size() / 3] ^ 0x5A);
  // Two kinds of damage: a file of zero bytes that is no zip at all, and a real archive with one
  // byte changed a third of the way in.
  const std::string damaged[] = {std::string(archive.size(), '\0'), bad_data};
  for (const std::string& bytes : damaged) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    ASSERT_TRUE(platform::write_file_atomically(folder / "Game.zip", bytes));
    const test::HeadlessRun failed = run({install_line(1, folder)});
    EXPECT_FALSE(failed.error(1).empty());
    EXPECT_EQ(events(failed, "operation-error"), std::vector<json::Value>{json::Value(failed.error(1))});
    // If the damaged file stayed, its matching size would let the next install skip the download
    // and fail in the same way again.
    EXPECT_FALSE(fs::exists(folder / "Game.zip"));

    EXPECT_EQ(run({install_line(1, folder)}).value(1), json::Value("readyToPlay"));
    EXPECT_EQ(server.requests_for(test::kArchivePath).back().method, "GET");
    expect_installed();
  }
}

// The two tests below drive the tool through /bin/sh (input fed while the
// tool runs, a kill at a chosen point): Linux's.
#ifndef _WIN32
test::HeadlessRun parse_lines(const std::string& output) {
  // Only the lines are filled in; the exit code is checked by the caller on the process outcome.
  test::HeadlessRun run;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    run.lines.push_back(test::parse_json(line));
  return run;
}

TEST_F(InstallHeadlessTest, CancelThenInstallAgain) {
  // Slow enough that the cancel arrives while bytes are still coming in.
  server.serve(test::kArchivePath, {.body = archive, .bytes_per_second = 50'000});
  const fs::path partial = folder / "Game.zip_v1.0.0.partial";
  // The page's cancel arrives once the download has begun: the shell feeds
  // the second line when the partial file exists.
  platform::ProcessOptions options = tool_options();
  // With sh -c, the argument after the script becomes $0 and the rest become "$@", so the script
  // pipes its two lines into the tool with its usual arguments. The program path must be copied
  // here, before options.program is replaced by the shell.
  options.arguments.insert(options.arguments.begin(), {"-c",
                                                       R"({ printf '%s
' "$LK_INSTALL"; while [ ! -e "$LK_PARTIAL" ]; do sleep 0.01; done; )"
                                                       R"(printf '%s
' '{"id":2,"cmd":"cancel_game_operation"}'; } | "$0" "$@")",
                                                       options.program.string()});
  options.program = "/bin/sh";
  // The JSON line and the path travel as environment variables, which spares quoting them inside
  // the script.
  options.environment.push_back({"LK_INSTALL", install_line(1, folder)});
  options.environment.push_back({"LK_PARTIAL", partial.string()});
  Result<platform::ProcessOutcome> outcome = platform::run_process(options);
  ASSERT_TRUE(outcome && outcome->exit_code == 0);
  const test::HeadlessRun cancelled = parse_lines(outcome->standard_output);
  EXPECT_EQ(cancelled.error(1), "operation cancelled");
  EXPECT_EQ(cancelled.value(2), json::Value());
  EXPECT_EQ(events(cancelled, "operation-error"),
            std::vector<json::Value>{json::Value("operation cancelled")});
  // Cancelling keeps what was downloaded, and the next install has to cope with finding it there.
  EXPECT_TRUE(fs::exists(partial));

  server.serve(test::kArchivePath, {.body = archive});
  EXPECT_EQ(run({install_line(1, folder)}).value(1), json::Value("readyToPlay"));
  expect_installed();
}

// Starts the tool reading `input` from a file (so nothing waits on a pipe),
// waits until `reached` holds, and kills it there.
class KilledRun {
 public:
  KilledRun(platform::ProcessOptions options, const fs::path& input_file) {
    // exec replaces the shell with the tool under the same process id, so the kill hits the tool
    // itself and not a shell that would leave it running.
    options.arguments.insert(options.arguments.begin(),
                             {"-c", R"(exec "$0" "$@" < "$LK_TEST_INPUT")", options.program.string()});
    options.program = "/bin/sh";
    options.environment.push_back({"LK_TEST_INPUT", input_file.string()});
    // Nobody reads the output while the test polls, so it is discarded and cannot fill a pipe and
    // stall the tool.
    options.output = platform::OutputMode::Null;
    Result<platform::ChildProcess> child = platform::ChildProcess::start(options);
    EXPECT_TRUE(child);
    if (child) m_child.emplace(std::move(*child));
  }

  // True when the tool was killed at the point (not already finished).
  bool kill_when(const std::function<bool()>& reached) {
    // A failed start was already recorded by the constructor.
    if (!m_child) return false;
    // The loop also ends when the tool exits by itself, so a point that is never reached cannot
    // hang the test.
    while (!reached() && platform::is_process_alive(m_child->id())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // polling the file system, not a timing
    }
    EXPECT_TRUE(m_child->kill());
    Result<platform::ProcessOutcome> outcome = m_child->wait();
    // The signal tells the two endings apart: a tool that finished before the kill has no SIGKILL
    // as its end and yields false.
    return outcome && outcome->terminating_signal == SIGKILL;
  }

 private:
  std::optional<platform::ChildProcess> m_child;
};

// On failure file_size returns the largest possible value, which would satisfy every "at least"
// condition. Turning it into 0 makes a partial file that does not exist yet count as not reached.
std::uintmax_t size_or_zero(const fs::path& path) {
  std::error_code failure;
  const std::uintmax_t size = fs::file_size(path, failure);
  return failure ? 0 : size;
}

// Directories are counted along with files. A path that does not exist gives the end iterator at
// once and so 0.
std::size_t files_below(const fs::path& path) {
  std::error_code failure;
  std::size_t count = 0;
  for (auto it = fs::recursive_directory_iterator(path, failure); it != fs::recursive_directory_iterator();
       ++it) {
    ++count;
  }
  return count;
}

TEST_F(InstallHeadlessTest, KilledAnywhereThenInstalledAgainGivesTheSameTree) {
  // A larger archive than the fixture's, so that there is time to stop within the download and
  // within the extraction.
  entries = test::game_entries(1500, 5'000);
  archive = test::zip_bytes(entries);
  const fs::path partial = folder / "Game.zip_v1.0.0.partial";
  const fs::path input = home.root() / "input.jsonl";
  ASSERT_TRUE(platform::write_file_atomically(input, install_line(1, folder) + "\n"));
  // An install stores its folder in this same config, so a kill could cost the user's other
  // settings. These two are set here and looked for again after each round.
  records::LauncherConfig settings = default_launcher_config();
  settings.auto_login = true;
  settings.minimize_to_tray = false;
  ASSERT_TRUE(write_launcher_config(home.config(), settings));

  struct KillPoint {
    std::string name;
    std::function<bool()> reached;
    bool throttled;
  };
  // Taken after archive was rebuilt. The archive must be larger than 1 MiB, as the subtraction in
  // the third point is unsigned and would wrap around otherwise.
  const std::uintmax_t size = archive.size();
  const std::vector<KillPoint> points = {
      // The partial file grows in steps of the writer's buffer (1 MiB).
      {"as the download starts", [&] { return fs::exists(partial); }, true},
      {"after the first MiB", [&] { return size_or_zero(partial) >= (1u << 20); }, true},
      {"late in the download", [&] { return size_or_zero(partial) >= size - (1u << 20); }, true},
      {"as the extraction starts", [&] { return fs::exists(folder / "Game.zip"); }, false},
      {"during the extraction", [&] { return files_below(folder / "Emberwake_Data") >= 300; }, false},
  };
  // Each round starts without the game folder but keeps the home, so the launcher config lives
  // through all the kills.
  for (const KillPoint& point : points) {
    fs::remove_all(folder);
    server.serve(test::kArchivePath,
                 {.body = archive, .bytes_per_second = point.throttled ? 3'000'000u : 0u});
    KilledRun killed(tool_options(), input);
    EXPECT_TRUE(killed.kill_when(point.reached)) << point.name << ": the install ended before the kill point";

    // The repeat runs unthrottled on whatever the kill left in the folder.
    server.serve(test::kArchivePath, {.body = archive});
    EXPECT_EQ(run({install_line(1, folder)}).value(1), json::Value("readyToPlay")) << point.name;
    expect_installed();
    records::LauncherConfig kept = *read_launcher_config(home.config());
    EXPECT_TRUE(kept.auto_login) << point.name;
    EXPECT_FALSE(kept.minimize_to_tray) << point.name;
    EXPECT_EQ(kept.default_install_path, folder.string()) << point.name;
    // Without this the next round would begin with a record of a game whose folder is then
    // deleted.
    fs::remove(home.data_dir() / "installed-games.json");
  }
  // A file set aside as unreadable would mean that a kill had left a half-written file in the data
  // directory.
  for (const fs::directory_entry& file : fs::directory_iterator(home.data_dir())) {
    EXPECT_EQ(file.path().filename().string().find(".unreadable"), std::string::npos) << file.path();
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace lk
