/*
 * Installs a game from an archive on a test server and checks what the installation leaves behind:
 * the folder's tree, the record, the default folder, the uninstall entry and the events sent. The
 * fixture class serves the archive and builds a new application state for each test; the tests
 * then vary the chosen folder, the request or the server's reply. Several uninstall again to show
 * that the user's files come through unchanged. Tests about a running operation use PausedInstall,
 * which holds the task at a known point while the test acts on the shared state.
 */
#include "patch/install_game.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "commands/game_commands.h"
#include "commands/settings_commands.h"
#include "game/lookup/uninstall_entry.h"
#include "json/writer.h"
#include "patch/install_fixture.h"
#include "patch/install_folder.h"
#include "patch/recorded_events.h"
#include "platform/files.h"
#include "platform/program_files.h"
#include "platform/real_path.h"
#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"
#include "support/links.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// An installation on its own thread that waits inside its first progress
// event until finish(), so a test can act while the task still runs.
class PausedInstall {
 public:
  // Returns only once the installation has reached its first event. An installation refused
  // because another operation runs sends no event, so one started that way would block here for
  // good. `state` is used by reference and must outlive the task.
  PausedInstall(AppState& state, records::InstallGameRequest request) {
    // A std::once_flag cannot be copied, so the hook shares it by pointer. Without call_once the
    // second event would set m_first_event again, which throws.
    auto once = std::make_shared<std::once_flag>();
    m_events.set_hook([this, once](const test::RecordedEvent&) {
      std::call_once(*once, [this] {
        m_first_event.set_value();
        m_go_on.wait();
      });
    });
    m_task = std::thread([this, &state, request = std::move(request)] {
      m_outcome = install_game(state, request, m_events.sink());
    });
    m_first_event.get_future().wait();
  }
  PausedInstall(const PausedInstall&) = delete;
  PausedInstall& operator=(const PausedInstall&) = delete;
  ~PausedInstall() {
    // A thread still joinable at destruction would end the program, so a test that leaves early is
    // wound up here. After finish() the thread is no longer joinable and this does nothing.
    if (m_task.joinable()) (void)finish();
  }

  Result<records::GameState> finish() {
    // May be called once only, as setting the promise a second time throws. m_outcome is written
    // by the task's thread and read after the join, so it needs no lock.
    m_resume.set_value();
    m_task.join();
    return m_outcome;
  }
  std::vector<test::RecordedEvent> events() const { return m_events.list(); }

 private:
  test::RecordedEvents m_events;
  std::promise<void> m_first_event;
  std::promise<void> m_resume;
  // Initialized from m_resume, which therefore has to be declared before it.
  std::shared_future<void> m_go_on = m_resume.get_future().share();
  Result<records::GameState> m_outcome = Error("not run");
  std::thread m_task;
};

class InstallGameTest : public testing::Test {
 protected:
  void SetUp() override {
    home.place_uninstaller_stand_in();
    server.serve(test::kArchivePath, {.body = archive});
    state = test::make_app_state(home, server.origin());
    ASSERT_NE(state, nullptr);
  }

  records::InstallGameRequest request(const fs::path& path = {},
                                      records::GameInfo info = test::test_game_info()) {
    return {path.empty() ? folder.string() : path.string(), std::move(info)};
  }

  std::size_t gets() const {
    std::size_t count = 0;
    for (const test::RecordedRequest& seen : server.requests_for(test::kArchivePath))
      count += seen.method == "GET";
    return count;
  }

  // The order of the members matters: `archive` is built from `entries` and `folder` from `home`.
  // `state` comes last, so it is destroyed before the server and the folders it works with.
  test::GameTestHome home;
  test::HttpServer server;
  const std::vector<test::ZipWriterEntry> entries = test::game_entries(20, 10'000);
  const std::string archive = test::zip_bytes(entries);
  fs::path folder = home.root() / "Games" / "Emberwake";
  std::unique_ptr<AppState> state;
};

TEST_F(InstallGameTest, FreshInstallLeavesTheTreeTheRecordAndTheEntry) {
  test::RecordedEvents events;
  Result<records::GameState> installed = install_game(*state, request(), events.sink());
  ASSERT_TRUE(installed) << installed.error().chain();
  EXPECT_EQ(*installed, records::GameState::ready_to_play);

  EXPECT_EQ(
      test::tree_difference(test::read_tree(folder),
                            test::fresh_install_tree(entries, test::test_game_info(), home.launcher_dir())),
      "");
  // The file is compared as text, layout included. The paths go through to_json because Windows
  // separators have to be escaped.
  EXPECT_EQ(platform::read_file(home.data_dir() / "installed-games.json").value_or(""),
            "{\n  \"emberwake\": {\n    \"gameId\": \"emberwake\",\n    \"installPath\": " +
                json::to_json(json::Value(folder.string())) +
                ",\n    \"installedVersion\": \"1.0.0\",\n    \"executablePath\": " +
                json::to_json(json::Value((folder / "Emberwake.exe").string())) + "\n  }\n}");
  EXPECT_EQ(read_launcher_config(state->config)->default_install_path, folder.string());
  std::optional<records::InstalledGameInfo> entry = read_uninstall_entry(state->config, "emberwake");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->install_path, folder.string());
  EXPECT_EQ(entry->installed_version, "1.0.0");

  const std::vector<test::RecordedEvent> list = events.list();
  ASSERT_GE(list.size(), 4u);
  EXPECT_EQ(list.front().text("phase"), "downloading");
  EXPECT_EQ(list.back().name, "operation-complete");
  EXPECT_EQ(list.back().payload, json::Value("readyToPlay"));
  // The completion event is last, so the final progress event is the one before it; it must have
  // reached 100 percent in the extracting phase.
  const test::RecordedEvent& last_progress = list[list.size() - 2];
  EXPECT_EQ(last_progress.text("phase"), "extracting");
  EXPECT_EQ(last_progress.number("percentage"), 100.0);
  EXPECT_EQ(operation_state_snapshot(*state).phase, records::OperationPhase::idle);
}

using test::write_text;

// A folder that holds the user's files or other games gets the game in a
// folder of its own, which is what the record, the default folder and the
// game's uninstall then name: removing the game leaves every other file.
TEST_F(InstallGameTest, AFolderWithOtherFilesGetsTheGameInAFolderOfItsOwn) {
  // The name also becomes the chosen folder's name, so it must be unique and valid as a folder
  // name.
  struct Case {
    const char* name;
    std::vector<std::string> files;  // below the chosen folder
  };
  const Case cases[] = {
      {"a folder of the user's", {"notes.txt", "pics/cat.png"}},
      {"a shared games folder", {"Other Game/other.exe", "Other Game/data/level.bin", "readme.txt"}},
      {"a folder holding only a sub-folder", {"pics/cat.png"}},
      {"another game of the family", {"EmbercoreTactics.exe", "tactics/level.bin", "save.txt"}},
      {"a setup program of the family", {"embercore_setup.exe", "tax-2026.pdf"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const fs::path chosen = home.root() / row.name;
    for (const std::string& file : row.files)
      write_text(chosen / file, "kept: " + file);
    const fs::path used = chosen / "Emberwake";

    test::RecordedEvents events;
    Result<records::GameState> installed = install_game(*state, request(chosen), events.sink());
    ASSERT_TRUE(installed) << installed.error().chain();
    EXPECT_EQ(test::read_tree(used).count("Emberwake.exe"), 1U);
    EXPECT_EQ((*read_installed_game(state->config, "emberwake"))->install_path, used.string());
    EXPECT_EQ(read_launcher_config(state->config)->default_install_path, used.string());
    EXPECT_EQ(read_uninstall_entry(state->config, "emberwake")->install_path, used.string());

    // Uninstalling also clears the way for the next row, which uses the same application state.
    ASSERT_TRUE(uninstall_game(*state));
    EXPECT_FALSE(fs::exists(used));
    for (const std::string& file : row.files)
      EXPECT_EQ(platform::read_file(chosen / file).value_or("<gone>"), "kept: " + file) << file;
  }
}

// The folder is decided on the real folder: a chosen folder that is a link
// (a junction on Windows) is looked at where it points, and so is a link in
// the place of the game's own sub-folder. What the record names is the real
// folder, and uninstalling leaves every file of the user's as it was.
TEST_F(InstallGameTest, ALinkedFolderIsDecidedOnTheFolderItPointsTo) {
  const fs::path docs = home.root() / "Docs";
  write_text(docs / "notes.txt", "kept: notes");
  write_text(docs / "pics" / "cat.png", "kept: cat");
  // A relative link target is resolved from the link's own folder, so "Docs" means the folder
  // beside it.
  test::make_symbolic_link("Docs", home.root() / "DocsLink");
  const std::map<std::string, std::string> before = test::read_tree(docs);

  test::RecordedEvents events;
  Result<records::GameState> installed =
      install_game(*state, request(home.root() / "DocsLink"), events.sink());
  ASSERT_TRUE(installed) << installed.error().chain();
  // real_path also resolves links above Docs, which the test's home folder may lie behind.
  const fs::path used = platform::real_path(docs).value() / "Emberwake";
  EXPECT_EQ(test::read_tree(used).count("Emberwake.exe"), 1U);
  EXPECT_EQ((*read_installed_game(state->config, "emberwake"))->install_path, used.string());
  EXPECT_EQ(read_uninstall_entry(state->config, "emberwake")->install_path, used.string());

  ASSERT_TRUE(uninstall_game(*state));
  EXPECT_FALSE(fs::exists(used));
  EXPECT_EQ(test::read_tree(docs), before);
  EXPECT_TRUE(platform::is_symbolic_link(home.root() / "DocsLink"));
}

TEST_F(InstallGameTest, AGameFolderNameThatLinksToAFolderOfTheUsersIsRefused) {
  const fs::path chosen = home.root() / "My Stuff";
  const fs::path other = home.root() / "Other";
  write_text(chosen / "notes.txt", "mine");
  write_text(other / "diary.txt", "mine too");
  test::make_symbolic_link(fs::path("..") / "Other", chosen / "Emberwake");

  test::RecordedEvents events;
  Result<records::GameState> refused = install_game(*state, request(chosen), events.sink());
  ASSERT_FALSE(refused);
  // The message names the place inside the chosen folder, not the folder the link leads to. Being
  // refused before a GET, the installation leaves the linked folder with its one file.
  EXPECT_EQ(refused.error().message(), "install folder already holds other files: " +
                                           (platform::real_path(chosen).value() / "Emberwake").string());
  EXPECT_EQ(gets(), 0U);
  EXPECT_EQ(test::read_tree(other), (std::map<std::string, std::string>{{"diary.txt", "mine too"}}));
}

// A folder is lifted to its parent only when the parent holds the game's
// own program or data folder: a setup program beside an empty folder of
// the user's does not make the parent the game's.
TEST_F(InstallGameTest, ASetupProgramBesideTheChosenFolderDoesNotLiftIt) {
  const fs::path downloads = home.root() / "Downloads";
  write_text(downloads / "EmbercoreOnline_Setup.exe", "setup");
  write_text(downloads / "tax-2026.pdf", "kept: tax");
  write_text(downloads / "photos" / "beach.jpg", "kept: beach");
  const fs::path chosen = downloads / "Games";
  // The chosen folder is empty, so the game goes straight into it with no sub-folder. Only the
  // setup program beside it could wrongly move the choice up to Downloads.
  fs::create_directories(chosen);
  const std::map<std::string, std::string> before = test::read_tree(downloads);

  test::RecordedEvents events;
  Result<records::GameState> installed = install_game(*state, request(chosen), events.sink());
  ASSERT_TRUE(installed) << installed.error().chain();
  EXPECT_EQ((*read_installed_game(state->config, "emberwake"))->install_path, chosen.string());
  EXPECT_FALSE(fs::exists(downloads / "Emberwake.exe"));

  ASSERT_TRUE(uninstall_game(*state));
  std::map<std::string, std::string> after = test::read_tree(downloads);
  // The trees hold files only, so this comparison does not depend on whether the empty Games
  // folder is still there.
  EXPECT_EQ(after, before);
}

// The game's own folder, an empty one, and one with nothing but this
// installation's download in it take the game as they are.
TEST_F(InstallGameTest, AFolderThatHoldsOnlyTheGameTakesItAsItIs) {
  const records::GameInfo info = test::test_game_info();
  struct Case {
    const char* name;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"empty", {}},
      {"an earlier download", {partial_file_name(info)}},
      {"an older game", {"Emberwake.exe", "Emberwake_Data/old.bin"}},
      {"the game's data folder alone", {"Emberwake_Data/old.bin"}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const fs::path chosen = home.root() / row.name;
    fs::create_directories(chosen);
    // An earlier download is the archive's first bytes, which the
    // installation resumes.
    for (const std::string& file : row.files)
      write_text(chosen / file, file == partial_file_name(info) ? archive.substr(0, 1000) : "old");
    test::RecordedEvents events;
    // Nothing is uninstalled between the rows, so from the second on a record naming the previous
    // folder exists. The newly chosen folder must win over it.
    Result<records::GameState> installed = install_game(*state, request(chosen, info), events.sink());
    ASSERT_TRUE(installed) << installed.error().chain();
    EXPECT_EQ(test::read_tree(chosen).count("Emberwake.exe"), 1U);
    EXPECT_FALSE(fs::exists(chosen / "Emberwake"));
    EXPECT_EQ((*read_installed_game(state->config, "emberwake"))->install_path, chosen.string());
  }
}

// The sub-folder is named as the page's default install folder of the mode
// ends.
TEST(InstallFolderTest, TheModesOwnFolderName) {
  test::GameTestHome home;
  const fs::path chosen = home.root() / "Games";
  // An empty sub-folder of another name is enough to make the chosen folder count as holding
  // something else, so the game is sent to its own sub-folder.
  fs::create_directories(chosen / "Other Game");
  const std::pair<const char*, const char*> modes[] = {{"live", "Emberwake"},
                                                       {"dev", "Emberwake_Dev"},
                                                       {"review", "Emberwake_Review"},
                                                       {"qa", "Emberwake_Review"}};
  for (const auto& [mode, name] : modes) {
    EXPECT_EQ(game_folder_name(mode), name);
    // A failed choice becomes an InstallFolder{} whose path does not match, so the test reports a
    // difference. "qa" shares its folder name with the mode above it.
    EXPECT_EQ(choose_install_folder(chosen.string(), mode, {}).value_or(InstallFolder{}).path,
              (chosen / name).string())
        << mode;
  }
}

TEST_F(InstallGameTest, AGameFolderNameThatHoldsOtherFilesTooIsRefused) {
  const fs::path chosen = home.root() / "My Stuff";
  write_text(chosen / "notes.txt", "mine");
  write_text(chosen / "Emberwake" / "diary.txt", "mine too");
  test::RecordedEvents events;
  Result<records::GameState> refused = install_game(*state, request(chosen), events.sink());
  ASSERT_FALSE(refused);
  const std::string text = "install folder already holds other files: " + (chosen / "Emberwake").string();
  EXPECT_EQ(refused.error().message(), text);
  // Unlike an operation refused because another one runs, this refusal sends its text as an event.
  EXPECT_EQ(events.list().back().payload, json::Value(text));
  EXPECT_EQ(gets(), 0U);
  EXPECT_EQ(test::read_tree(chosen).size(), 2U);
}

TEST_F(InstallGameTest, ArchiveAlreadyThereSkipsTheDownload) {
  fs::create_directories(folder);
  ASSERT_TRUE(platform::write_file_atomically(folder / "Game.zip", archive));
  test::RecordedEvents events;
  ASSERT_TRUE(install_game(*state, request(), events.sink()));
  EXPECT_EQ(gets(), 0u);
  const test::RecordedEvent first = events.list().front();
  // The complete archive in the folder stands for a finished download, so progress starts at 70
  // percent, where extraction takes over, with 0 bytes downloaded. Afterwards the archive is gone,
  // as after a normal installation.
  EXPECT_EQ(first.number("percentage"), 70.0);
  EXPECT_EQ(first.text("currentFile"), "Game.zip");
  EXPECT_EQ(first.number("totalFiles"), 1.0);
  EXPECT_EQ(first.number("downloadedBytes"), 0.0);
  EXPECT_FALSE(fs::exists(folder / "Game.zip"));
  EXPECT_EQ(test::read_tree(folder).count("Emberwake_Data/part3.bin"), 1u);
}

TEST_F(InstallGameTest, FailuresResetTheStateAndSendTheirText) {
  records::GameInfo climbing = test::test_game_info();
  climbing.zip_file_name = "../Game.zip";
  records::GameInfo nested_executable = test::test_game_info();
  nested_executable.executable_name = "bin/Emberwake.exe";
  records::GameInfo device = test::test_game_info();
  device.zip_file_name = "NUL.zip";
  records::GameInfo missing_archive = test::test_game_info();
  missing_archive.zip_file_name = "Missing.zip";
  struct Case {
    std::string name;
    records::InstallGameRequest request;
    std::string text;
  };
  // An empty path in request() means the fixture's own folder, so each row has one thing wrong.
  // The version matters because it is part of the partial file's name, as in
  // Game.zip_v1.0.0.partial, where a slash would lead into other folders.
  const std::vector<Case> cases = {
      {"relative folder", request("Games/Emberwake"), "install folder must be an absolute path"},
      {"climbing archive name", request({}, climbing), "invalid zipFileName in the game information"},
      {"executable in a folder", request({}, nested_executable),
       "invalid executableName in the game information"},
      {"device name", request({}, device), "invalid zipFileName in the game information"},
      {"version that climbs", request({}, test::test_game_info("1/../../x")),
       "invalid version in the game information"},
      {"archive not on the server", request({}, missing_archive),
       "HTTP status 404 Not Found for " + server.url("/ewake/game/emberwake/live/Missing.zip")},
  };
  for (const Case& row : cases) {
    test::RecordedEvents events;
    Result<records::GameState> installed = install_game(*state, row.request, events.sink());
    ASSERT_FALSE(installed) << row.name;
    EXPECT_EQ(installed.error().message(), row.text) << row.name;
    const std::vector<test::RecordedEvent> list = events.list();
    ASSERT_FALSE(list.empty()) << row.name;
    EXPECT_EQ(list.back().name, "operation-error") << row.name;
    EXPECT_EQ(list.back().payload, json::Value(row.text)) << row.name;
    // Each row needs the state back at idle, or the next installation would be refused as a second
    // operation.
    EXPECT_EQ(operation_state_snapshot(*state).phase, records::OperationPhase::idle) << row.name;
  }
  EXPECT_FALSE(fs::exists(home.root() / "Game.zip"));
  EXPECT_FALSE(*read_installed_game(state->config, "emberwake"));
}

// A downloaded archive that is no zip archive would be taken as complete at
// the next try and fail again: it is removed so the next try downloads it.
TEST_F(InstallGameTest, BrokenArchiveIsRemovedForTheNextTry) {
  // Replaces the archive that SetUp serves: the download succeeds and the failure comes when the
  // file is opened as an archive.
  server.serve(test::kArchivePath, {.body = "this is not a zip archive"});
  test::RecordedEvents events;
  EXPECT_FALSE(install_game(*state, request(), events.sink()));
  EXPECT_EQ(events.list().back().name, "operation-error");
  EXPECT_FALSE(fs::exists(folder / "Game.zip"));
  EXPECT_FALSE(*read_installed_game(state->config, "emberwake"));
}

TEST_F(InstallGameTest, SecondOperationIsRefusedWithoutEventsOrCancel) {
  // The hold is kept in a variable to the end of the test, so the update counts as running while
  // install_game is called.
  Result<OperationHold> running = begin_game_operation(*state, {}, "update");
  ASSERT_TRUE(running);
  state->game.cancel_flag->store(true);
  test::RecordedEvents events;
  Result<records::GameState> refused = install_game(*state, request(), events.sink());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "game operation in progress");
  EXPECT_TRUE(events.list().empty());
  // An installation that starts clears an earlier cancel, as the resumed one in the next test
  // shows. A refused one must not, or it would undo the cancel meant for the running operation.
  EXPECT_TRUE(state->game.cancel_flag->load());
  EXPECT_EQ(gets(), 0u);
}

TEST_F(InstallGameTest, CancelStaysCancellingUntilTheTaskStopsThenInstallResumes) {
  const fs::path partial = folder / "Game.zip_v1.0.0.partial";
  // The task waits inside its first progress event while the page cancels,
  // so the state is seen while the task still runs.
  PausedInstall task(*state, request());

  // The task cannot react while it waits in its event, so the phase has to stay at cancelling
  // until finish() lets it go on.
  cancel_game_operation(*state);
  EXPECT_EQ(operation_state_snapshot(*state).phase, records::OperationPhase::cancelling);
  EXPECT_TRUE(state->game.cancel_flag->load());
  Result<records::GameState> outcome = task.finish();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().message(), "operation cancelled");
  EXPECT_EQ(task.events().back().payload, json::Value("operation cancelled"));
  EXPECT_EQ(operation_state_snapshot(*state).phase, records::OperationPhase::idle);
  ASSERT_TRUE(fs::exists(partial));
  const std::uintmax_t kept = fs::file_size(partial);

  server.serve(test::kArchivePath, {.body = archive});
  test::RecordedEvents again;
  ASSERT_TRUE(install_game(*state, request(), again.sink()));
  // With nothing kept, the download starts afresh and sends no Range header. With, say, 4096 bytes
  // kept it asks for "bytes=4096-", the first byte still missing.
  EXPECT_EQ(server.requests_for(test::kArchivePath).back().header("Range"),
            kept == 0 ? std::nullopt : std::optional<std::string>("bytes=" + std::to_string(kept) + "-"));
  // The expected log says that the installation made the folder. The second run finds the folder
  // already there, so that fact has to survive from the cancelled run.
  EXPECT_EQ(
      test::tree_difference(test::read_tree(folder),
                            test::fresh_install_tree(entries, test::test_game_info(), home.launcher_dir())),
      "");
}

TEST_F(InstallGameTest, UninstallWhileAnInstallRunsIsRefusedAndRemovesNothing) {
  test::RecordedEvents first;
  ASSERT_TRUE(install_game(*state, request(), first.sink()));
  std::map<std::string, std::string> installed_tree = test::read_tree(folder);

  // A second installation into the same folder waits inside its first
  // progress event while the page asks for the uninstall.
  PausedInstall task(*state, request());
  Result<records::GameState> uninstalled = uninstall_game(*state);
  // Both values are taken while the task still waits. After finish() the second installation has
  // written the program again, which would hide a removal.
  const bool folder_stayed = fs::exists(folder / "Emberwake.exe");
  const bool cancel_untouched = !state->game.cancel_flag->load();
  Result<records::GameState> outcome = task.finish();

  ASSERT_FALSE(uninstalled);
  EXPECT_EQ(uninstalled.error().message(), "game operation in progress");
  EXPECT_TRUE(folder_stayed);
  EXPECT_TRUE(cancel_untouched);
  ASSERT_TRUE(outcome) << outcome.error().chain();
  // The uninstall that was refused left nothing half removed, and installing again over the same
  // folder gives the same files and log.
  EXPECT_EQ(test::tree_difference(test::read_tree(folder), installed_tree), "");
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(state->config, "emberwake");
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->has_value());
}

}  // namespace
}  // namespace lk
