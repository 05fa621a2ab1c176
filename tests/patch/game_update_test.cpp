/*
 * Runs the game update against a test server: a fixture records version 1.0.0 as installed, the
 * test lays out files in the game folder, serves a list for 2.0.0 and calls run(). Digests decide
 * which listed files are fetched, and the new version is recorded only after the last one is in
 * place. The tests judge a run by the folder's content, the requests the server saw and the
 * progress events sent. Disk and server are set up before run(), whereas cancellation comes while
 * it runs, through on_event or a second thread.
 */
#include "patch/update/game_update.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "crypto/sha256.h"
#include "debug_log/debug_log.h"
#include "platform/files.h"
#include "platform/process.h"
#include "stores/installed_games_store.h"
#include "support/links.h"
#include "update_fixture.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::ListedFile;
using test::UpdateFixture;

std::string installed_version(const AppConfig& config) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, "emberwake");
  if (!record || !*record) return "<none>";
  return (*record)->installed_version;
}

// The folder must exist, since the recursive iterator throws on a missing one. Bare file names are
// returned, whatever the depth they were found at.
std::vector<std::string> leftover_temp_files(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".lkpatch-")) names.push_back(name);
  }
  return names;
}

std::size_t file_requests(UpdateFixture& fixture, std::string_view listed_path) {
  return fixture.server().requests_for(fixture.file_route(listed_path)).size();
}

TEST(GameUpdateTest, ReplacesChangedAndMissingFilesAndLeavesOthersAlone) {
  UpdateFixture fixture;
  fixture.record_installation();
  fixture.write_game_file("same.txt", "same");
  fixture.write_game_file("Data/changed.bin", "old content");
  fixture.write_game_file("extra.txt", "not listed");
  fixture.serve_version(
      {{"same.txt", "same"}, {"Data/changed.bin", "new content"}, {"Data/deep/missing.dat", "was missing"}});

  Result<void> result = fixture.run();
  ASSERT_TRUE(result) << result.error().chain();

  EXPECT_EQ(fixture.read_game_file("same.txt"), "same");
  EXPECT_EQ(fixture.read_game_file("Data/changed.bin"), "new content");
  EXPECT_EQ(fixture.read_game_file("Data/deep/missing.dat"), "was missing");
  EXPECT_EQ(fixture.read_game_file("extra.txt"), "not listed");
  EXPECT_EQ(file_requests(fixture, "same.txt"), 0u);
  EXPECT_EQ(installed_version(fixture.config()), "2.0.0");
  EXPECT_TRUE(leftover_temp_files(fixture.game_folder()).empty());

  // One checking event, then one event for each of the two replaced files. The checking event
  // counts the three listed files and the later ones only those that need replacing, so totalFiles
  // drops from 3 to 2.
  ASSERT_EQ(fixture.events.size(), 3u);
  EXPECT_EQ(fixture.events[0].payload,
            R"({"phase":"checking","percentage":0.0,"currentFile":null,"completedFiles":0,"totalFiles":3,)"
            R"("downloadedBytes":0,"totalBytes":0,"speedBps":0.0,"etaSeconds":0,"operationType":"update"})");
  // The first and the last replacement always go out.
  EXPECT_NE(
      fixture.events[1].payload.find(R"("currentFile":"Data/changed.bin","completedFiles":1,"totalFiles":2)"),
      std::string::npos)
      << fixture.events[1].payload;
  EXPECT_NE(fixture.events[2].payload.find(R"("percentage":100.0,"currentFile":"Data/deep/missing.dat")"),
            std::string::npos)
      << fixture.events[2].payload;
}

// A replaced game program must still start where the system keeps an
// execute bit.
// Execute bits: Windows has none.
#ifndef _WIN32
TEST(GameUpdateTest, AReplacedFileKeepsItsPermissions) {
  UpdateFixture fixture;
  fixture.record_installation();
  fixture.write_game_file("Game", "old program");
  // A newly written file normally has neither bit, so finding both after the update shows that
  // they were carried over from the old file.
  fs::permissions(fixture.game_folder() / "Game", fs::perms::owner_exec | fs::perms::group_exec,
                  fs::perm_options::add);
  fixture.serve_version({{"Game", "new program"}});

  Result<void> result = fixture.run();
  ASSERT_TRUE(result) << result.error().chain();

  EXPECT_EQ(fixture.read_game_file("Game"), "new program");
  const fs::perms permissions = fs::status(fixture.game_folder() / "Game").permissions();
  EXPECT_NE(permissions & fs::perms::owner_exec, fs::perms::none);
  EXPECT_NE(permissions & fs::perms::group_exec, fs::perms::none);
}
#endif

TEST(GameUpdateTest, NothingToReplaceStillRecordsTheNewVersion) {
  UpdateFixture fixture;
  fixture.record_installation();
  fixture.write_game_file("a.txt", "a");
  fixture.serve_version({{"a.txt", "a"}});

  ASSERT_TRUE(fixture.run());
  // With no file to replace, a closing event still follows the checking one: 0 of 0 files counts
  // as 100 percent, and currentFile is null.
  ASSERT_EQ(fixture.events.size(), 2u);
  EXPECT_EQ(
      fixture.events[1].payload,
      R"({"phase":"downloading","percentage":100.0,"currentFile":null,"completedFiles":0,"totalFiles":0,)"
      R"("downloadedBytes":0,"totalBytes":0,"speedBps":0.0,"etaSeconds":0,"operationType":"update"})");
  EXPECT_EQ(installed_version(fixture.config()), "2.0.0");
}

TEST(GameUpdateTest, ProgressBetweenTheFirstAndTheLastFileIsPaced) {
  UpdateFixture fixture;
  fixture.record_installation();
  fixture.serve_version({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}});
  std::vector<std::string> completed;
  fixture.on_event = [&](const test::SentEvent& event) {
    const std::size_t at = event.payload.find("\"completedFiles\":");
    // The key is 17 characters long with its quotes and colon, so at + 17 is the first digit of
    // the number. Taking one character is enough while the list has fewer than ten files.
    completed.push_back(event.payload.substr(at + 17, 1));
  };
  // The injected clock stands still, so within the phase only its first
  // and its last event go out.
  ASSERT_TRUE(fixture.run());
  // "0" comes from the checking event, "1" and "5" from the first and the last replacement. The
  // request counts below show that pacing drops the events of files 2, 3 and 4, not the files.
  EXPECT_EQ(completed, (std::vector<std::string>{"0", "1", "5"}));
  for (const char* path : {"1", "2", "3", "4", "5"})
    EXPECT_EQ(file_requests(fixture, path), 1u);
}

// An intact file is never fetched again, however its digest's letters or
// its path's separators are written; the path's own letter case counts.
TEST(GameUpdateTest, SelectionReadsDigestsAndSeparatorsAsTheyAreMeant) {
  struct Case {
    const char* name;
    ListedFile listed;
    const char* local_path;     // or nullptr
    const char* local_content;  // the listed content when nullptr
    bool downloaded;
  };
  std::string upper_digest = crypto::sha256_hex("x");
  for (char& c : upper_digest)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const Case cases[] = {
      {"same path and digest", {"a.txt", "x"}, "a.txt", nullptr, false},
      {"upper-case listed digest", {"a.txt", "x", upper_digest}, "a.txt", nullptr, false},
      {"upper-case listed digest, other content", {"a.txt", "x", upper_digest}, "a.txt", "y", true},
      {"other letter case on disk", {"A.txt", "x"}, "a.txt", nullptr, true},
      {"backslash separators", {"sub\\deeper\\a.txt", "x"}, "sub/deeper/a.txt", nullptr, false},
      {"backslash separators, other content", {"sub\\a.txt", "x"}, "sub/a.txt", "y", true},
      {"backslash separators, no file", {"sub\\a.txt", "x"}, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateFixture fixture;
    fixture.record_installation();
    // Without a local path no file is written, and without local content the file gets the listed
    // content. The upper-case digest thus meets an intact file in one row and, in the row with
    // "y", other content that must still be fetched.
    if (c.local_path)
      fixture.write_game_file(c.local_path, c.local_content ? c.local_content : c.listed.content);
    fixture.serve_version({c.listed});
    Result<void> result = fixture.run();
    ASSERT_TRUE(result) << result.error().chain();
    EXPECT_EQ(file_requests(fixture, c.listed.path), c.downloaded ? 1u : 0u);
  }
}

TEST(GameUpdateTest, TargetThatCannotBeReplacedIsNotTriedAgain) {
  UpdateFixture fixture;
  fixture.record_installation();
  // A folder in use stands where the file should be: the move fails.
  fixture.write_game_file("locked/inner.txt", "in use");
  fixture.serve_version({{"locked", "x"}});
  Result<void> result = fixture.run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "failed to update game file: locked");
  // One request, unlike the three for a wrong digest: the download itself was in order, and
  // fetching it again would not move the folder out of the way.
  EXPECT_EQ(file_requests(fixture, "locked"), 1u);
  EXPECT_EQ(fixture.read_game_file("locked/inner.txt"), "in use");
  EXPECT_TRUE(leftover_temp_files(fixture.game_folder()).empty());
}

// A named pipe in a folder (mkfifo): Windows has none.
#ifndef _WIN32
TEST(GameUpdateTest, APipeWhereAListedFileShouldBeIsReplacedWithoutBeingOpened) {
  UpdateFixture fixture;
  fixture.record_installation();
  fs::create_directories(fixture.game_folder());
  ASSERT_TRUE(
      platform::run_process({.program = "mkfifo", .arguments = {(fixture.game_folder() / "pipe").string()}}));
  fixture.serve_version({{"pipe", "content"}});
  // Opening a pipe for reading blocks until a writer appears, and there is none here, so hashing
  // it like a normal file would hang the test, not fail it.
  Result<void> result = fixture.run();
  ASSERT_TRUE(result) << result.error().chain();
  EXPECT_EQ(fixture.read_game_file("pipe"), "content");
}
#endif

TEST(GameUpdateTest, WrongDigestIsTriedThreeTimesWithGrowingWaits) {
  UpdateFixture fixture;
  fixture.record_installation();
  ASSERT_TRUE(set_debug_marker(fixture.config(), true));
  fixture.write_game_file("b.txt", "old b");
  // The third value is listed in place of the content's own digest, so b.txt cannot match however
  // often it is fetched. a.txt comes first and succeeds.
  fixture.serve_version({{"a.txt", "fine"}, {"b.txt", "served", crypto::sha256_hex("something else")}});

  Result<void> result = fixture.run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "failed to update game file: b.txt");
  EXPECT_EQ(file_requests(fixture, "b.txt"), 3u);
  // Three attempts have two waits between them, 1500 ms together on the fixture's clock. The test
  // below reaches the same total when its third attempt succeeds, so no wait follows the last
  // failure.
  EXPECT_EQ(fixture.clock().slept(), std::chrono::milliseconds(1500));
  EXPECT_EQ(fixture.read_game_file("a.txt"), "fine") << "files replaced before stay replaced";
  EXPECT_EQ(fixture.read_game_file("b.txt"), "old b");
  // The folder now holds files of both versions, so the record keeps the old one; the new version
  // is written only by a complete run.
  EXPECT_EQ(installed_version(fixture.config()), "1.0.0");
  EXPECT_TRUE(leftover_temp_files(fixture.game_folder()).empty());

  Result<std::string> log = platform::read_file(debug_log_path(fixture.config()));
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("[game.update.error] version=2.0.0, error=failed to update game file: b.txt: "
                      "SHA-256 mismatch for update file"),
            std::string::npos)
      << *log;
}

TEST(GameUpdateTest, ServerFailuresAreRetriedUntilTheThirdAttempt) {
  UpdateFixture fixture;
  fixture.record_installation();
  fixture.serve_version({{"a.txt", "content"}});
  // Serving the route again after serve_version puts two 503 replies ahead of the body, so the
  // third attempt, the last one allowed, gets the content.
  fixture.server().serve(fixture.file_route("a.txt"),
                         {.body = "content", .failures = 2, .failure_status = 503});

  Result<void> result = fixture.run();
  ASSERT_TRUE(result) << result.error().chain();
  EXPECT_EQ(fixture.read_game_file("a.txt"), "content");
  EXPECT_EQ(file_requests(fixture, "a.txt"), 3u);
  EXPECT_EQ(fixture.clock().slept(), std::chrono::milliseconds(1500));
}

TEST(GameUpdateTest, UnsafeListedPathsWriteNothing) {
  // The rows climb out at once or later (in a/../../x.txt the first .. cancels a, the second
  // leaves the folder), are absolute, carry a colon, name a Windows device or name no file. There
  // is no platform guard, so Windows-only forms must be refused elsewhere too.
  const char* const paths[] = {"../outside.txt", "/abs.txt", "C:evil.txt", "a/../../x.txt",
                               "sub/CON",        "a:b",      "",           "dir/"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    UpdateFixture fixture;
    fixture.record_installation();
    fixture.serve_version({{path, "payload"}});
    Result<void> result = fixture.run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "failed to update game file: " + std::string(path));
    EXPECT_TRUE(fixture.server().requests_for(fixture.file_route(path)).empty());
    EXPECT_FALSE(fs::exists(fixture.game_folder().parent_path() / "outside.txt"));
  }
}

// A record from an older launcher or an uninstall entry may name a relative
// folder: verify and update refuse it as the installation does, before a
// request is sent or a file is written in the working folder.
TEST(GameUpdateTest, ARelativeInstallFolderIsRefused) {
  for (const char* folder : {"Games/Emberwake", "Emberwake", "."}) {
    SCOPED_TRACE(folder);
    UpdateFixture fixture;
    ASSERT_TRUE(save_installed_game(fixture.config(), {"emberwake", folder, "1.0.0", ""}));
    fixture.serve_version({{"Emberwake.exe", "new game"}});
    const fs::path working = fixture.game_folder().parent_path() / "working";
    fs::create_directories(working);
    const fs::path before = fs::current_path();
    // A relative folder would resolve against the working folder, so the process moves into an
    // empty one where a stray write would show. It moves back before the first ASSERT, because a
    // failing ASSERT returns at once and later tests would start in the wrong folder.
    fs::current_path(working);
    Result<void> result = fixture.run();
    fs::current_path(before);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "install folder must be an absolute path");
    EXPECT_TRUE(fixture.server().requests().empty());
    EXPECT_TRUE(fs::is_empty(working));
  }
}

TEST(GameUpdateTest, AVersionThatIsNoPlainNameIsRefused) {
  for (const char* version : {"..", ".", "", "2.0/../../x", "a\\b"}) {
    SCOPED_TRACE(version);
    UpdateFixture fixture;
    fixture.record_installation();
    // The version is a folder in the route of the file list, as in live/2.0.0/filelist.json, so a
    // separator or a dot name would lead elsewhere. It is refused before that list is requested.
    Result<void> result = fixture.run(4, version);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "invalid version in the game information");
    EXPECT_TRUE(fixture.server().requests().empty());
  }
}

TEST(GameUpdateTest, NeverWritesThroughALink) {
  UpdateFixture fixture;
  fixture.record_installation();
  const fs::path outside = fixture.game_folder().parent_path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "target.txt") << "sentinel";
  fs::create_directories(fixture.game_folder());
  LK_LINK_OR_SKIP(outside, fixture.game_folder() / "linked");
  // Under wine a link to a file shows as the file: it still must not be
  // written through.
  lk::test::make_symbolic_link(outside / "target.txt", fixture.game_folder() / "file-link.txt");

  // A listed file that is a link is replaced by a real file; the link's
  // target keeps its content.
  fixture.serve_version({{"file-link.txt", "new"}});
  ASSERT_TRUE(fixture.run());
  // Reading "new" back would also work through the link, so the test first checks that the name is
  // no longer a link.
  EXPECT_FALSE(platform::is_symbolic_link(fixture.game_folder() / "file-link.txt"));
  EXPECT_EQ(fixture.read_game_file("file-link.txt"), "new");

  // A listed file below a linked folder is refused.
  fixture.serve_version({{"linked/target.txt", "new"}});
  // The first run has already recorded 2.0.0, yet this one still works through the new list: an
  // equal recorded version does not skip the file check.
  Result<void> result = fixture.run();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message().find("update path passes through a link"), std::string::npos);

  std::ifstream sentinel(outside / "target.txt");
  std::string content;
  sentinel >> content;
  EXPECT_EQ(content, "sentinel");
  // Only target.txt may be in the outside folder; a second entry would be a file that got there
  // through the linked folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
}

TEST(GameUpdateTest, CancelWhileHashingStopsBeforeAnyDownload) {
  UpdateFixture fixture;
  fixture.record_installation();
  fixture.write_game_file("a.txt", "old");
  fixture.serve_version({{"a.txt", "new"}});
  // The handler is called while run() is under way, so the flag is up before a download can start.
  // Without it a.txt, which differs from its listed content, would be fetched.
  fixture.on_event = [&](const test::SentEvent& event) {
    if (event.payload.find(R"("phase":"checking")") != std::string::npos)
      fixture.service().cancel_flag->store(true);
  };
  Result<void> result = fixture.run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "operation cancelled");
  EXPECT_EQ(file_requests(fixture, "a.txt"), 0u);
  EXPECT_EQ(fixture.read_game_file("a.txt"), "old");
}

TEST(GameUpdateTest, CancelBetweenFilesKeepsTheReplacedOnes) {
  UpdateFixture fixture;
  fixture.record_installation();
  fixture.serve_version({{"1.txt", "one"}, {"2.txt", "two"}});
  fixture.on_event = [&](const test::SentEvent& event) {
    // This event goes out once 1.txt is in place and before 2.txt is, which makes it the point
    // between the two files.
    if (event.payload.find(R"("completedFiles":1)") != std::string::npos)
      fixture.service().cancel_flag->store(true);
  };
  Result<void> result = fixture.run();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "operation cancelled");
  EXPECT_EQ(fixture.read_game_file("1.txt"), "one");
  EXPECT_FALSE(fs::exists(fixture.game_folder() / "2.txt"));
  EXPECT_EQ(installed_version(fixture.config()), "1.0.0");
}

TEST(GameUpdateTest, CancelDuringADownloadKeepsTheOldFile) {
  UpdateFixture fixture;
  fixture.record_installation();
  fixture.write_game_file("big.bin", "old");
  const std::string big(256 * 1024, 'x');
  fixture.serve_version({{"big.bin", big}});
  // 256 KiB at 128 KiB per second takes about two seconds, which leaves the other thread time to
  // cancel in the middle of the transfer.
  fixture.server().serve(fixture.file_route("big.bin"), {.body = big, .bytes_per_second = 128 * 1024});
  // Waiting until the server has seen the request puts the cancel inside the download, not the
  // digest check. The thread uses the fixture by reference; being declared after it, the jthread
  // is joined before the fixture goes away.
  std::jthread canceller([&] {
    while (file_requests(fixture, "big.bin") == 0)
      std::this_thread::yield();
    fixture.service().cancel_flag->store(true);
  });
  Result<void> result = fixture.run();
  canceller.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "operation cancelled");
  EXPECT_EQ(fixture.read_game_file("big.bin"), "old");
  EXPECT_TRUE(leftover_temp_files(fixture.game_folder()).empty());
}

TEST(GameUpdateTest, FailuresBeforeAnyFileIsTouched) {
  struct Case {
    const char* name;
    bool recorded;
    const char* file_list;  // nullptr: not served (404)
    std::string expected;
  };
  const Case cases[] = {
      {"no record", false, R"({"files":[]})", "game not installed"},
      {"file list missing", true, nullptr, ""},
      {"file list not JSON", true, "{files", "failed to decode game update manifest"},
      {"file list of another shape", true, R"({"files":[{"path":1}]})",
       "failed to decode game update manifest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateFixture fixture;
    if (c.recorded) fixture.record_installation();
    // The raw body is served by hand so that it can be malformed. The 2.0.0 in the route is the
    // version run() asks for by default.
    if (c.file_list) {
      fixture.server().serve("/ewake/game/emberwake/live/2.0.0/filelist.json", {.body = c.file_list});
    }
    Result<void> result = fixture.run();
    ASSERT_FALSE(result);
    if (c.expected.empty()) {
      EXPECT_NE(result.error().message().find("404"), std::string::npos) << result.error().message();
    } else {
      EXPECT_EQ(result.error().message(), c.expected);
    }
    // These failures come before the checking event, which already carries the number of listed
    // files and so needs a decoded list.
    EXPECT_TRUE(fixture.events.empty());
  }
}

}  // namespace
}  // namespace lk
