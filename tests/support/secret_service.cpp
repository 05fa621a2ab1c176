#include "support/secret_service.h"

#include <sys/stat.h>

#include <fstream>

namespace lk::test {
namespace {

namespace fs = std::filesystem;

// Runs inside the session: starts the keyring, waits until it owns its bus
// name, tells the address (or an empty line) through the FIFO $1, then
// holds the session open until its input ends.
constexpr const char* kSessionScript =
    "printf 'keyring-test-password' | gnome-keyring-daemon --foreground --unlock --components=secrets "
    ">/dev/null 2>&1 &\n"
    "if gdbus wait --session --timeout 20 org.freedesktop.secrets >/dev/null 2>&1; then\n"
    "  echo \"$DBUS_SESSION_BUS_ADDRESS\" > \"$1\"\n"
    "else\n"
    "  echo > \"$1\"\n"
    "fi\n"
    "exec cat > /dev/null\n";

// Starts the session, and answers through the FIFO also when the session
// program itself cannot run.
constexpr const char* kOuterScript = "dbus-run-session -- sh -c \"$1\" session \"$2\" || echo > \"$2\"";

}  // namespace

PrivateSecretService::PrivateSecretService() {
  const fs::path run = m_home.path() / "run";
  fs::create_directories(run);
  fs::permissions(run, fs::perms::owner_all);
  const fs::path fifo = m_home.path() / "ready";
  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    m_skip_reason = "cannot make a FIFO for the private session";
    return;
  }
  platform::ProcessOptions options{.program = "/bin/sh",
                                   .arguments = {"-c", kOuterScript, "outer", kSessionScript, fifo.string()}};
  options.environment = {{"HOME", m_home.path().string()},
                         {"XDG_DATA_HOME", (m_home.path() / "data").string()},
                         {"XDG_CONFIG_HOME", (m_home.path() / "config").string()},
                         {"XDG_RUNTIME_DIR", run.string()},
                         {"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
  // The input pipe stays open (and the session alive) until wait() runs.
  options.input = std::string();
  options.output = platform::OutputMode::Null;
  Result<platform::ChildProcess> session = platform::ChildProcess::start(options);
  if (!session) {
    m_skip_reason = "cannot start /bin/sh: " + session.error().message();
    return;
  }
  m_session = std::make_unique<platform::ChildProcess>(std::move(*session));
  std::ifstream ready(fifo);
  std::getline(ready, m_bus_address);
  if (m_bus_address.empty())
    m_skip_reason = "gnome-keyring-daemon did not come up on a private D-Bus session";
}

PrivateSecretService::~PrivateSecretService() {
  if (m_session) (void)m_session->wait({.timeout = std::chrono::seconds(20)});
}

}  // namespace lk::test
