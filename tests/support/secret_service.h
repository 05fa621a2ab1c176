// A real Secret Service for tests: a private D-Bus session (dbus-run-session)
// with a GNOME Keyring on it, unlocked with a test password, and its own
// home folder. Children get it through bus_address(); the session ends with
// the object.
//
//   test::PrivateSecretService secrets;
//   if (!secrets.skip_reason().empty()) GTEST_SKIP() << secrets.skip_reason();
//   options.environment.push_back({"DBUS_SESSION_BUS_ADDRESS", secrets.bus_address()});
#pragma once

#include <memory>
#include <string>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace lk::test {

class PrivateSecretService {
 public:
  PrivateSecretService();
  ~PrivateSecretService();
  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  // Empty when the service runs; else why it could not start.
  const std::string& skip_reason() const { return m_skip_reason; }
  const std::string& bus_address() const { return m_bus_address; }
  // The keyring's home, where its (encrypted) files live.
  const std::filesystem::path& home() const { return m_home.path(); }

 private:
  TempDir m_home;
  std::unique_ptr<platform::ChildProcess> m_session;
  std::string m_bus_address;
  std::string m_skip_reason;
};

}  // namespace lk::test
