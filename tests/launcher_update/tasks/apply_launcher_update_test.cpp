#include "launcher_update/tasks/apply_launcher_update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "crypto/sha256.h"
#include "launcher_update/tasks/check_launcher_update.h"
#include "launcher_update/tasks/updater_hand_off.h"
#include "platform/known_folders.h"
#include "records/launcher_update.h"
#include "records/update_payload.h"
#include "text/base64.h"
#include "update_test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using records::LauncherUpdateCheckResult;

// The version in this path must agree with the "2.1.0" in the version document, since the check
// derives the package's address from it.
constexpr char kPackagePath[] = "/ewake/launcher/live/2.1.0/VellumLauncher.zip";

class ApplyLauncherUpdateTest : public testing::Test {
 protected:
  // Serves the package and a version document offering 2.1.0 with `digest`
  // (the package's own when none is given), and answers the check.
  LauncherUpdateCheckResult offer(const std::string& package,
                                  std::optional<std::string> digest = std::nullopt, test::Route route = {}) {
    // The body is set here, so callers fill in just the behaviour of the route, such as a delay, a
    // status or a speed.
    route.body = package;
    home.server().serve(kPackagePath, route);
    const std::string sha = digest.value_or(crypto::sha256_hex(package));
    // The digest goes into the JSON text unescaped, so an escape sequence in it is decoded when
    // the document is parsed.
    home.serve_version_document(R"({"Version":"2.1.0","Sha256":")" + sha + "\"}");
    // The check has to run on the state that apply() uses later, because an update is refused when
    // its check is not among the answered ones.
    return check_launcher_update(home.state().launcher_update);
  }

  Result<void> apply(const LauncherUpdateCheckResult& check) {
    return apply_launcher_update(home.host(), home.state(), check);
  }

  // Success becomes the text "<applied>", so one string comparison covers both outcomes and a
  // failure prints the real message.
  std::string apply_error(const LauncherUpdateCheckResult& check) {
    Result<void> applied = apply(check);
    return applied ? "<applied>" : applied.error().message();
  }

  // Counts requests for the package alone. The version document is not included, so 0 means that
  // no download was begun.
  std::size_t package_requests() const { return home.server().requests_for(kPackagePath).size(); }

  test::UpdateTestHome home;
};

TEST_F(ApplyLauncherUpdateTest, HandsTheCheckedPackageToTheUpdaterAndAsksToExit) {
  home.place_updater_stand_in();
  const std::string package = test::launcher_package();
  const LauncherUpdateCheckResult check = offer(package);
  ASSERT_TRUE(check.update_needed);

  // The message after << is evaluated only when the assertion fails. It then runs the update once
  // more to obtain the error text.
  ASSERT_TRUE(apply(check)) << apply_error(check);
  EXPECT_TRUE(home.exit_requested());
  EXPECT_EQ(platform::read_file(home.package_path()).value_or(""), package);

  // The updater is a process of its own and may still be starting when apply() returns, so its
  // record has to be waited for.
  const std::vector<std::string> record = home.wait_for_stand_in();
  ASSERT_EQ(record.size(), 4u);
  // The first entry is the path the updater was started from, of the form
  // <temp>/lkselfrenew-<suffix>/selfrenew. Two steps up must therefore be the temp folder.
  const fs::path copy = record[0];
  EXPECT_EQ(copy.filename(), "selfrenew");
  EXPECT_EQ(copy.parent_path().parent_path(), home.temp_dir());
  EXPECT_TRUE(copy.parent_path().filename().string().starts_with("lkselfrenew-"));
  EXPECT_EQ(record[1], "--elevated");
  EXPECT_EQ(record[2], "--payload");

  Result<std::vector<std::uint8_t>> decoded =
      text::base64_decode(record[3], text::Base64Alphabet::standard, text::Base64Padding::required);
  ASSERT_TRUE(decoded);
  const std::string json(decoded->begin(), decoded->end());
  const std::string program = platform::current_program_path().value().string();
  // Comparing the whole text also fixes the order of the keys and the absence of blanks. The pid
  // and the restart path are those of the test process, since the update runs inside it.
  EXPECT_EQ(json, "{\"pid\":" + std::to_string(::getpid()) + ",\"restart\":\"" + program +
                      "\",\"sha256\":\"" + crypto::sha256_hex(package) + "\",\"target\":\"" +
                      home.game_home().launcher_dir().string() + "\",\"zip\":\"" +
                      home.package_path().string() + "\"}");
  // Reading the payload back shows that the text is also accepted by the parser for this record.
  Result<records::UpdatePayload> payload = records::deserialize_update_payload(json);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->zip, home.package_path().string());
  EXPECT_EQ(payload->sha256, crypto::sha256_hex(package));
}

TEST_F(ApplyLauncherUpdateTest, ProgressRunsFromTheRequestToThePreparedUpdater) {
  home.place_updater_stand_in();
  // Stored, not compressed, because 400000 equal letters would otherwise shrink to almost nothing
  // and leave no progress to watch. At 4000000 bytes per second the body takes about a tenth of a
  // second.
  const std::string package = test::launcher_package({{.name = "big.bin",
                                                       .content = std::string(400000, 'b'),
                                                       .method = archive::CompressionMethod::stored}});
  // The list of events grows over both rounds. Each round looks at the part after this index, so
  // the second does not see the first one's events again.
  std::size_t seen = 0;
  for (bool announce_length : {true, false}) {
    SCOPED_TRACE(announce_length ? "with a content length" : "without a content length");
    ASSERT_EQ(apply_error(offer(package, std::nullopt,
                                {.announce_length = announce_length, .bytes_per_second = 4000000})),
              "<applied>");
    const std::vector<json::Value> all = home.progress_events();
    const std::vector<json::Value> events(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    seen = all.size();
    // The first and the last event are fixed, which leaves at least two in between for the loop
    // below.
    ASSERT_GE(events.size(), 4u);
    const json::Value& first = events.front();
    EXPECT_EQ(*first.find("phase")->as_string(), "downloading");
    EXPECT_EQ(first.find("percentage")->as_double(), 0.0);
    EXPECT_EQ(*first.find("message")->as_string(), "Downloading launcher update");
    const json::Value& last = events.back();
    EXPECT_EQ(*last.find("phase")->as_string(), "applying");
    EXPECT_EQ(last.find("percentage")->as_double(), 100.0);
    EXPECT_EQ(*last.find("message")->as_string(), "Preparing updater");
    double previous = 0.0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_EQ(*events[i].find("phase")->as_string(), "downloading");
      EXPECT_TRUE(events[i].find("message")->is_null());
      // A missing percentage becomes -1, which fails both checks: it is neither above the previous
      // value nor equal to 0.
      const double percentage = events[i].find("percentage")->as_double().value_or(-1);
      // With a known length every event must rise above the one before and the last must reach
      // 100. Without one there is nothing to divide by, so the percentage stays at 0.
      if (announce_length) {
        EXPECT_GT(percentage, previous);
      } else {
        EXPECT_EQ(percentage, 0.0);
      }
      previous = percentage;
    }
    if (announce_length) {
      EXPECT_EQ(previous, 100.0);
    }
    ASSERT_EQ(home.wait_for_stand_in().size(), 4u);
    // Removed so that the next round waits for a new record and does not find this one.
    fs::remove(home.record_path());
  }
}

TEST_F(ApplyLauncherUpdateTest, RefusalsComeBeforeAnyFileOrNetworkAccess) {
  home.place_updater_stand_in();
  // A genuine answer that could be applied as it stands. Each row changes a copy of it, so the
  // refusal comes from that change alone.
  const LauncherUpdateCheckResult offered = offer(test::launcher_package());
  ASSERT_TRUE(offered.update_needed);
  const auto changed = [&](auto change) {
    LauncherUpdateCheckResult check = offered;
    change(check);
    return check;
  };
  struct Row {
    std::string what;
    LauncherUpdateCheckResult check;
    std::string error;
  };
  // Rows with two reasons for refusal fix the order of the checks: with a clean install required
  // and no version, the clean install is reported.
  const std::vector<Row> rows = {
      {"clean install", changed([](auto& c) { c.requires_clean_install = true; }), "clean install required"},
      {"clean install before the version", changed([](auto& c) {
         c.requires_clean_install = true;
         c.remote_version.reset();
       }),
       "clean install required"},
      {"no version", changed([](auto& c) { c.remote_version.reset(); }), "remote version missing"},
      {"no digest", changed([](auto& c) { c.zip_sha256.reset(); }), "launcher update has no SHA-256 digest"},
      {"blank digest", changed([](auto& c) { c.zip_sha256 = " \t\u3000"; }),
       "launcher update has no SHA-256 digest"},
      {"other address", changed([](auto& c) { c.zip_url = "https://elsewhere.example/p.zip"; }),
       "launcher update check does not match"},
      {"no address", changed([](auto& c) { c.zip_url.reset(); }), "launcher update check does not match"},
      {"other digest", changed([](auto& c) { c.zip_sha256 = std::string(64, 'a'); }),
       "launcher update check does not match"},
      {"other version", changed([](auto& c) { c.remote_version = "2.1.1"; }),
       "launcher update check does not match"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(apply_error(row.check), row.error) << row.what;

  // An answered check whose package is off this machine over plain http.
  LauncherUpdateCheckResult clear_text = offered;
  clear_text.zip_url = "http://cdn.example/ewake/launcher/live/2.1.0/VellumLauncher.zip";
  // Without being remembered, this check would already fail as one that does not match and never
  // reach the rule about https.
  home.state().launcher_update.answered_checks->remember(clear_text);
  EXPECT_EQ(apply_error(clear_text), "launcher update address must use https");

  // Setting the flag by hand imitates a run under way. It has to be cleared again, or the next
  // block would get this message instead of its own.
  home.state().launcher_update.applying->store(true);
  EXPECT_EQ(apply_error(offered), "launcher update in progress");
  home.state().launcher_update.applying->store(false);

  {
    // The hold lasts until the end of this block. The check passed in also requires a clean
    // install, so the message shows that a running game operation is looked at first.
    Result<OperationHold> hold = begin_game_operation(home.state(), {}, "install");
    ASSERT_TRUE(hold);
    EXPECT_EQ(apply_error(changed([](auto& c) { c.requires_clean_install = true; })),
              "game operation in progress");
  }

  // These four checks cover every refusal above at once: no package request, no package folder, no
  // progress event and no request to exit.
  EXPECT_EQ(package_requests(), 0u);
  EXPECT_FALSE(platform::path_exists(home.package_path().parent_path()));
  EXPECT_TRUE(home.progress_events().empty());
  EXPECT_FALSE(home.exit_requested());
}

TEST_F(ApplyLauncherUpdateTest, ASecondRunWhileOneIsUnderWayIsRefused) {
  home.place_updater_stand_in();
  // The two seconds of delay keep the first run inside its download while the second one is tried.
  const LauncherUpdateCheckResult check =
      offer(test::launcher_package(), std::nullopt, {.delay = std::chrono::seconds(2)});
  home.state();
  std::thread first([&] { EXPECT_EQ(apply_error(check), "<applied>"); });
  // Once the server has seen the package request, the first run is past its checks and counts as
  // under way. Trying earlier could let the second call win.
  while (package_requests() == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(apply_error(check), "launcher update in progress");
  first.join();
  // One request in all, so the refused run did not reach the network for the package.
  EXPECT_EQ(package_requests(), 1u);
  EXPECT_EQ(home.wait_for_stand_in().size(), 4u);
}

TEST_F(ApplyLauncherUpdateTest, DigestsMatchInUpperCaseAndWithBlanksButNotAtAnotherLength) {
  home.place_updater_stand_in();
  const std::string package = test::launcher_package();
  std::string upper = crypto::sha256_hex(package);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(apply_error(offer(package, upper)), "<applied>");
  fs::remove(home.record_path());
  // The "\\t" reaches the JSON text as a backslash and a t, which the parser turns into a tab. The
  // digest thus arrives with blanks before and after it.
  EXPECT_EQ(apply_error(offer(package, "  " + crypto::sha256_hex(package) + "\\t ")), "<applied>");
  const std::string mismatch = "launcher ZIP SHA-256 mismatch: " + home.package_path().string();
  // One digit fewer (63) and one more (65) must both fail, so neither a partial match nor a
  // matching beginning is enough.
  EXPECT_EQ(apply_error(offer(package, crypto::sha256_hex(package).substr(1))), mismatch);
  EXPECT_EQ(apply_error(offer(package, crypto::sha256_hex(package) + "a")), mismatch);
}

TEST_F(ApplyLauncherUpdateTest, APackageSwappedAfterTheCheckIsRefusedByItsDigest) {
  home.place_updater_stand_in();
  const LauncherUpdateCheckResult check = offer(test::launcher_package());
  // Replaces the body at the same address while the check keeps the first package's digest. The
  // new body is a proper zip, which leaves the digest as the one thing that can refuse it.
  home.server().serve(kPackagePath,
                      {.body = test::launcher_package({{.name = "lklauncher", .content = "evil"}})});
  EXPECT_EQ(apply_error(check), "launcher ZIP SHA-256 mismatch: " + home.package_path().string());
  EXPECT_FALSE(home.exit_requested());
  EXPECT_FALSE(platform::path_exists(home.record_path()));
  EXPECT_FALSE(platform::path_exists(home.package_path())) << "a package that fails its digest goes";
}

TEST_F(ApplyLauncherUpdateTest, BadDownloadsFailBeforeTheDigestIsLookedAt) {
  home.place_updater_stand_in();
  // The 64 letters match none of these bodies, so a digest comparison made first would report a
  // mismatch instead of the message expected here.
  EXPECT_EQ(apply_error(offer("", std::string(64, 'a'))), "downloaded launcher zip is empty");
  EXPECT_FALSE(platform::path_exists(home.package_path()));

  EXPECT_EQ(apply_error(offer("<html>moved</html>", std::string(64, 'a'))),
            "invalid launcher zip: " + home.package_path().string());
  EXPECT_FALSE(platform::path_exists(home.package_path())) << "a package that is no zip goes";

  // The two dots stand inside a file name and are no step to a parent folder. The name is refused
  // all the same, and here the digest is the package's own.
  const std::string traversal = test::launcher_package({{.name = "a..b.txt", .content = "x"}});
  EXPECT_EQ(apply_error(offer(traversal)), "zip path traversal detected: a..b.txt");
  EXPECT_FALSE(platform::path_exists(home.package_path()));

  const std::string missing_status =
      apply_error(offer(test::launcher_package(), std::nullopt, {.status = 404}));
  EXPECT_TRUE(missing_status.starts_with("HTTP status 404")) << missing_status;
  EXPECT_FALSE(platform::path_exists(home.package_path())) << "the earlier package is deleted first";

  const std::string truncated =
      apply_error(offer(test::launcher_package(), std::nullopt, {.truncate_after = 100}));
  // Just the failure is required here, not a certain wording. The connection ends after 100 bytes
  // of a longer body.
  EXPECT_NE(truncated, "<applied>");
  EXPECT_FALSE(platform::path_exists(home.package_path())) << "nothing of a failed download stays";

  EXPECT_FALSE(home.exit_requested());
  EXPECT_FALSE(platform::path_exists(home.record_path()));
}

TEST_F(ApplyLauncherUpdateTest, ASlowButMovingDownloadCompletesAndAStalledOneTimesOut) {
  home.place_updater_stand_in();
  net::ClientSettings settings = launcher_update_client_settings();
  // The limit applies to silence, not to the whole transfer: 30000 bytes at 10000 per second take
  // three times as long as this and must still succeed.
  settings.idle_timeout = std::chrono::seconds(1);
  // The state has to get these settings before offer() uses it, so that the download below runs
  // with the short timeout.
  home.state(settings);
  // About three seconds in all, never a second without a byte.
  const std::string package = test::launcher_package({{.name = "big.bin",
                                                       .content = std::string(30000, 'b'),
                                                       .method = archive::CompressionMethod::stored}});
  EXPECT_EQ(apply_error(offer(package, std::nullopt, {.bytes_per_second = 10000})), "<applied>");

  // After 1000 bytes the server is silent for 5 seconds, well beyond the 1 second allowed.
  const std::string stalled =
      apply_error(offer(package, std::nullopt, {.stall_after = 1000, .stall_for = std::chrono::seconds(5)}));
  EXPECT_NE(stalled.find("timed out"), std::string::npos) << stalled;
}

// A body longer than the bound (announced or not) and one that trickles
// below the minimum speed for a whole window both stop, and nothing of them
// stays on the disk.
TEST_F(ApplyLauncherUpdateTest, AnEndlessAndATricklingBodyStopAtTheirBounds) {
  home.place_updater_stand_in();
  // The 30000 byte entry exceeds max_bytes. The second package, with 5000 bytes, stays below it,
  // so it can fail on speed alone.
  home.use_package_bounds(
      {.max_bytes = 20000, .min_bytes_per_second = 2000, .slow_window = std::chrono::seconds(1)});
  const std::string package = test::launcher_package({{.name = "big.bin",
                                                       .content = std::string(30000, 'b'),
                                                       .method = archive::CompressionMethod::stored}});
  // An announced length allows the refusal before the body is read, while without one the bytes
  // have to be counted as they arrive. Both give the same message.
  for (bool announced : {true, false}) {
    EXPECT_EQ(apply_error(offer(package, std::nullopt, {.announce_length = announced})),
              "launcher package is larger than 20000 bytes")
        << announced;
    EXPECT_FALSE(platform::path_exists(home.package_path())) << announced;
  }
  const std::string slow = test::launcher_package({{.name = "slow.bin",
                                                    .content = std::string(5000, 's'),
                                                    .method = archive::CompressionMethod::stored}});
  // 500 bytes per second is a quarter of the minimum, and the body would take about ten seconds,
  // so a full one-second window below the minimum is certain to pass.
  EXPECT_EQ(apply_error(offer(slow, std::nullopt, {.bytes_per_second = 500})),
            "launcher download is too slow");
  EXPECT_FALSE(platform::path_exists(home.package_path()));
  EXPECT_FALSE(home.exit_requested());
}

// Each run makes a fresh private copy and removes the copies of earlier
// runs, whose updaters have ended.
TEST_F(ApplyLauncherUpdateTest, EveryRunCopiesTheUpdaterIntoAFreshPrivateFolderAndRemovesEarlierCopies) {
  home.place_updater_stand_in();
  std::vector<fs::path> folders;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(apply_error(offer(test::launcher_package())), "<applied>");
    const std::vector<std::string> record = home.wait_for_stand_in();
    ASSERT_FALSE(record.empty());
    folders.push_back(fs::path(record[0]).parent_path());
    // Without this the second round could read the first run's record and find the same folder
    // twice.
    fs::remove(home.record_path());
  }
  EXPECT_NE(folders[0], folders[1]);
  // symlink_status does not follow links, so even a dangling link left under this name would count
  // as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folders[0]))) << "the earlier copy is gone";
  struct stat status {};
  // lstat looks at the entry itself, so a link in place of the folder would show its own mode. The
  // mode 0700 lets just the owner in.
  ASSERT_EQ(::lstat(folders[1].c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u) << folders[1];
  // The name without a suffix is not used, as a fixed name could not be fresh on every run.
  EXPECT_FALSE(platform::path_exists(home.temp_dir() / "lkselfrenew"));
}

// Only the updater's file goes, and its folder when that leaves it empty;
// a link named like a copy is never followed.
TEST_F(ApplyLauncherUpdateTest, RemovingEarlierCopiesTakesNothingElse) {
  const fs::path temp = home.temp_dir();
  // The folders differ in one point each: this one holds the updater alone and goes entirely, the
  // next also holds another file and must stay with that file.
  fs::create_directories(temp / "lkselfrenew-aaaaaa");
  ASSERT_TRUE(platform::write_file_atomically(temp / "lkselfrenew-aaaaaa" / "selfrenew", "copy"));
  fs::create_directories(temp / "lkselfrenew-bbbbbb");
  ASSERT_TRUE(platform::write_file_atomically(temp / "lkselfrenew-bbbbbb" / "selfrenew", "copy"));
  ASSERT_TRUE(platform::write_file_atomically(temp / "lkselfrenew-bbbbbb" / "other", "kept"));
  const fs::path elsewhere = home.temp_dir() / "elsewhere";
  fs::create_directories(elsewhere);
  ASSERT_TRUE(platform::write_file_atomically(elsewhere / "selfrenew", "kept"));
  // The link's name fits the pattern of a copy, and its target holds a file named selfrenew. If
  // the link were followed, that file would be deleted.
  fs::create_directory_symlink(elsewhere, temp / "lkselfrenew-cccccc");
  // Empty, so it would be removed if its name counted. Its suffix is longer than the six
  // characters of the others, which keeps it out.
  fs::create_directories(temp / "lkselfrenew-longer-name");
  remove_earlier_updater_copies(temp);
  EXPECT_FALSE(fs::exists(temp / "lkselfrenew-aaaaaa"));
  EXPECT_FALSE(fs::exists(temp / "lkselfrenew-bbbbbb" / "selfrenew"));
  EXPECT_TRUE(fs::exists(temp / "lkselfrenew-bbbbbb" / "other"));
  EXPECT_TRUE(fs::exists(elsewhere / "selfrenew"));
  EXPECT_TRUE(fs::exists(temp / "lkselfrenew-longer-name"));
}

TEST_F(ApplyLauncherUpdateTest, AFailedElevatedStartKeepsTheLauncherRunningWithThePackageAndTheCopy) {
  home.place_updater_stand_in(/*startable=*/false);
  // The failure comes at the last step, after the download and the copying, so both the package
  // and the copy are still there.
  EXPECT_EQ(apply_error(offer(test::launcher_package())), "failed to start elevated process (code 0)");
  EXPECT_FALSE(home.exit_requested());
  EXPECT_TRUE(platform::path_exists(home.package_path()));
  std::vector<fs::path> copies;
  for (const fs::directory_entry& entry : fs::directory_iterator(home.temp_dir()))
    copies.push_back(entry.path() / "selfrenew");
  // The updater's folder must be the one entry in the temp folder, which makes copies[0] the copy
  // that was to be started.
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(platform::path_exists(copies[0]));
  EXPECT_EQ(*home.progress_events().back().find("message")->as_string(), "Preparing updater");
}

TEST_F(ApplyLauncherUpdateTest, AMissingUpdaterStartsNothing) {
  EXPECT_EQ(apply_error(offer(test::launcher_package())), "selfrenew not found");
  EXPECT_FALSE(home.exit_requested());
  EXPECT_TRUE(platform::path_exists(home.package_path()));
}

TEST_F(ApplyLauncherUpdateTest, ALauncherPathThatIsNoUnicodeStartsNothing) {
  // The byte 0xff never occurs in UTF-8, so this path cannot be written into the JSON payload.
  const fs::path launcher = home.game_home().root() / "launcher-\xff";
  fs::create_directories(launcher);
  home.use_launcher_dir(launcher);
  home.place_updater_stand_in();
  EXPECT_EQ(apply_error(offer(test::launcher_package())), "launcher path is not valid Unicode");
  EXPECT_FALSE(home.exit_requested());
  EXPECT_FALSE(platform::path_exists(home.record_path()));
  // The path is refused before the updater is copied, so not even an empty folder is left behind.
  EXPECT_TRUE(fs::is_empty(home.temp_dir())) << "no updater copy";
}

}  // namespace
}  // namespace lk
