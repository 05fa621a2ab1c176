// What the sign-in tests through lk-headless share: a home with the data
// folder, a launcher folder with the fake bridge, the system's credential
// store (on Linux a private Secret Service for each test, on Windows the
// Credential Manager, cleared of the sign-in's entries first), and readers
// of what the sign-in left behind.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "support/fake_bridge_folder.h"
#include "support/headless_session.h"
#include "support/headless_tool.h"
#ifndef _WIN32
#include "support/secret_service.h"
#endif
#include "support/temp_dir.h"

namespace lk::test {

class SignInFixture : public testing::Test {
 protected:
  void SetUp() override;

  // A fresh launcher start in the given sign-in mode ("native" or "web").
  std::unique_ptr<HeadlessSession> start(std::string_view auth_mode, std::vector<std::string> start_args = {},
                                         std::map<std::string, std::string> environment = {}) const;

  std::filesystem::path data_dir() const { return home.path() / "LKLauncher"; }
  std::string data_file(std::string_view name) const;
  std::string debug_log() const;
  // The value of the launcher's credential-store entry, read by secret-tool
  // (by the Credential Manager on Windows).
  std::optional<std::string> stored(std::string_view user) const;
  // The "body" of the bridge request of start `index`, compact.
  std::string body_of(std::size_t index) const;
  // None of `never_shown` (passwords, ticket codes, links) in the debug log
  // or in any line the tool wrote; none of `answer_only` (tokens) in the log,
  // an error text or an event: only inside the sign-in answers.
  void expect_kept_secret(const HeadlessSession& session, const std::vector<std::string>& never_shown,
                          const std::vector<std::string>& answer_only = {}) const;

#ifndef _WIN32
  // Its own keyring for every test, so no entry passes from one to the next.
  PrivateSecretService secrets;
#endif
  TempDir home;
  TempDir work;
  FakeBridgeFolder bridge;

 private:
  mutable int m_starts = 0;
};

}  // namespace lk::test
