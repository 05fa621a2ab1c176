/*
 * Checks the size limits of credential entries and their storage in a real Secret Service. The
 * limit tests need no service. The SecretServiceTest suite starts a private D-Bus daemon and then
 * a keyring on it, both working in a temporary home, and shares them among its tests. When either
 * does not come up, the reason is kept and each test of the suite is skipped with it. The tests
 * share one keyring, so what one stores is still there for the next unless it removes it.
 */
#include "platform/credentials/credential_entry.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "scoped_environment.h"
#include "temp_folder.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kService = "com.vantor.lklauncher";

TEST(CredentialLimitTest, WindowsLimitsAreCheckedOnEverySystem) {
  // 513 characters are the longest user that passes, and 514 the first that is refused.
  EXPECT_TRUE(CredentialEntry::open(kService, std::string(513, 'u')));
  const Result<CredentialEntry> long_user = CredentialEntry::open(kService, std::string(514, 'u'));
  ASSERT_FALSE(long_user);
  EXPECT_EQ(long_user.error().message(), "Attribute 'user' is longer than platform limit of 513 chars");

  // The service alone is exactly at the limit, so it is the joined target name that goes over: 12
  // for the user, 1 for the dot and 32767 make 32780.
  const Result<CredentialEntry> long_target = CredentialEntry::open(std::string(32767, 's'), "user_id_live");
  ASSERT_FALSE(long_target);
  EXPECT_EQ(long_target.error().message(), "Attribute 'target' is longer than platform limit of 32767 chars");

  struct Row {
    std::string secret;
    bool fits;
  };
  // The limit counts UTF-16 bytes. 1280 letters take 2560 and fit, 1281 take 2562 and do not. 640
  // of these characters at two units each also take 2560, so one more letter is too much.
  std::string emoji;
  for (int count = 0; count < 640; ++count)
    emoji += "\xF0\x9F\x94\x91";  // two UTF-16 units each
  const Row rows[] = {{std::string(1280, 'x'), true},
                      {std::string(1281, 'x'), false},
                      {emoji, true},
                      {emoji + "x", false},
                      {std::string(1280, 'x'), true}};
  for (const Row& row : rows) {
    const Result<void> size = check_secret_size(row.secret);
    EXPECT_EQ(static_cast<bool>(size), row.fits) << row.secret.size();
    if (!size) {
      EXPECT_EQ(size.error().message(), "Attribute 'password' is longer than platform limit of 2560 chars");
    }
  }
}

TEST(CredentialLimitTest, TheTargetNameIsUserDotService) {
  const Result<CredentialEntry> entry = CredentialEntry::open(kService, "user_id_live");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->target_name(), "user_id_live.com.vantor.lklauncher");
}

// A private session bus with a GNOME Keyring on it, for the whole suite:
// the client keeps its bus connection for the life of the process.
class SecretServiceTest : public ::testing::Test {
 protected:
  // The order matters: the folder comes first, then the variables that point into it, and the
  // services last, since they inherit the environment.
  static void SetUpTestSuite() {
    s_home = std::make_unique<lk::testing::TempFolder>();
    s_environment = std::make_unique<lk::testing::ScopedEnvironment>();
    const fs::path home = s_home->path();
    fs::create_directories(home / "run");
    // XDG_RUNTIME_DIR is required to be accessible to its owner alone.
    fs::permissions(home / "run", fs::perms::owner_all);
    s_environment->set("HOME", home.string());
    s_environment->set("XDG_DATA_HOME", (home / "data").string());
    s_environment->set("XDG_CONFIG_HOME", (home / "config").string());
    s_environment->set("XDG_RUNTIME_DIR", (home / "run").string());
    s_skip_reason = start_services();
  }

  static void TearDownTestSuite() {
    // Goes backwards through the set-up: the keyring before the bus it is connected to, and the
    // folder last, since the others work inside it.
    s_keyring.reset();
    s_bus.reset();
    s_environment.reset();
    s_home.reset();
  }

  void SetUp() override {
    // Skipping here, before each test body, makes every test report the reason.
    if (!s_skip_reason.empty()) GTEST_SKIP() << s_skip_reason;
  }

  // Returns an empty string on success, else the reason to skip. A process that has started is
  // already in its static member when a later step gives up, so TearDownTestSuite still ends it.
  static std::string start_services() {
    // The bus runs as our child (not forked off), so it is reaped when the
    // suite ends; it tells its address through a FIFO once it listens.
    const fs::path fifo = s_home->path() / "bus-ready";
    ::mkfifo(fifo.c_str(), 0600);
    const std::string address = "unix:path=" + (s_home->path() / "bus").string();
    // The address and the FIFO go in as $1 and $2, with "sh" filling $0, so the script needs no
    // quoting of paths. exec puts the daemon in the shell's place, which makes the child we hold
    // the daemon itself.
    Result<ChildProcess> bus = ChildProcess::start(
        {.program = "/bin/sh",
         .arguments = {"-c",
                       "exec dbus-daemon --session --nofork --address=\"$1\" --print-address=3 3>\"$2\"",
                       "sh", address, fifo.string()},
         .output = OutputMode::Null});
    if (!bus) return "no dbus-daemon here";
    s_bus = std::make_unique<ChildProcess>(std::move(*bus));
    std::string printed;
    // Opening the FIFO waits until the shell opens its end. If the daemon is missing or quits
    // early, that end closes and the line stays empty; the start above succeeded because /bin/sh
    // exists.
    std::getline(std::ifstream(fifo), printed);
    if (printed.empty()) return "the private bus did not start";
    // Has to be set before the keyring and gdbus start, as they find the bus through it.
    s_environment->set("DBUS_SESSION_BUS_ADDRESS", printed);

    // --unlock reads the password from standard input, so no prompt appears.
    Result<ChildProcess> keyring = ChildProcess::start(
        {.program = "/bin/sh",
         .arguments = {"-c",
                       "printf 'suite-password' | exec gnome-keyring-daemon --foreground --unlock "
                       "--components=secrets"},
         .output = OutputMode::Null});
    if (!keyring) return "no gnome-keyring-daemon here";
    s_keyring = std::make_unique<ChildProcess>(std::move(*keyring));
    // Waits for the keyring to take its name on the bus.
    const Result<ProcessOutcome> ready =
        run_process({.program = "gdbus",
                     .arguments = {"wait", "--session", "--timeout", "20", "org.freedesktop.secrets"}},
                    {.timeout = std::chrono::seconds(30)});
    if (!ready || ready->exit_code != 0) return "the keyring did not come up on the private bus";
    return {};
  }

  static CredentialEntry entry(const std::string& service, const std::string& user) {
    Result<CredentialEntry> opened = CredentialEntry::open(service, user);
    EXPECT_TRUE(opened);
    return std::move(*opened);
  }

  // Pointers let these objects live from SetUpTestSuite to TearDownTestSuite and not until the
  // program exits.
  static inline std::unique_ptr<lk::testing::TempFolder> s_home;
  static inline std::unique_ptr<lk::testing::ScopedEnvironment> s_environment;
  static inline std::unique_ptr<ChildProcess> s_keyring;
  static inline std::unique_ptr<ChildProcess> s_bus;
  static inline std::string s_skip_reason;
};

TEST_F(SecretServiceTest, WritesReadsReplacesAndRemoves) {
  const CredentialEntry user_id = entry(kService, "user_id_review");
  const Result<std::string> before = user_id.read();
  ASSERT_FALSE(before);
  EXPECT_TRUE(is_credential_not_found(before.error())) << before.error().message();

  ASSERT_TRUE(user_id.write("player-1"));
  EXPECT_EQ(user_id.read().value_or(""), "player-1");
  // Fourteen bytes with multi-byte UTF-8 characters, which must replace the first value and come
  // back unchanged.
  ASSERT_TRUE(user_id.write("\xED\x94\x8C\xEB\xA0\x88\xEC\x9D\xB4\xEC\x96\xB4 2"));
  EXPECT_EQ(user_id.read().value_or(""), "\xED\x94\x8C\xEB\xA0\x88\xEC\x9D\xB4\xEC\x96\xB4 2");

  ASSERT_TRUE(user_id.remove());
  const Result<std::string> after = user_id.read();
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message(), kCredentialNotFound);
  // Removing an absent entry is an error, the same one that reading it gives.
  const Result<void> again = user_id.remove();
  ASSERT_FALSE(again);
  EXPECT_TRUE(is_credential_not_found(again.error()));
}

TEST_F(SecretServiceTest, EntriesAreKeptApartByServiceAndUser) {
  // The first two rows share the service, the first and third the user. All are written before any
  // is read, so if the user were ignored, the first would read "value 1".
  const CredentialEntry rows[] = {entry(kService, "user_id_live"), entry(kService, "refresh_token_live"),
                                  entry("com.other.app", "user_id_live")};
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    ASSERT_TRUE(rows[index].write("value " + std::to_string(index)));
  }
  for (std::size_t index = 0; index < std::size(rows); ++index) {
    EXPECT_EQ(rows[index].read().value_or(""), "value " + std::to_string(index));
  }
  ASSERT_TRUE(rows[1].remove());
  EXPECT_TRUE(rows[0].read());
  EXPECT_TRUE(rows[2].read());
}

TEST_F(SecretServiceTest, NoSecretReachesAPlainFile) {
  const std::string secret = "refresh-7c1d0b9e-never-in-clear";
  ASSERT_TRUE(entry(kService, "refresh_token_dev").write(secret));
  for (const auto& file : fs::recursive_directory_iterator(s_home->path())) {
    // The home also holds the bus socket and the FIFO; opening the FIFO would block, because
    // nothing writes to it any more.
    if (!file.is_regular_file()) continue;
    std::ifstream stream(file.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content.find(secret), std::string::npos) << file.path();
  }
}

}  // namespace
}  // namespace lk::platform
