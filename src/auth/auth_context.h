// AuthContext: the sign-in part of the application state: its own copy of
// the configuration and the session slot of the signed-in user, shared by
// every sign-in task.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "config/app_config.h"
#include "records/sign_in.h"

namespace lk {

// One signed-in user or none. Read and replaced only under its lock, which is
// held for the copy or the replacement alone.
class SessionSlot {
 public:
  std::optional<records::AuthSession> get() const;
  void set(std::optional<records::AuthSession> session);

 private:
  mutable std::mutex m_mutex;
  std::optional<records::AuthSession> m_session;
};

struct AuthContext {
  AppConfig config;
  std::shared_ptr<SessionSlot> session = std::make_shared<SessionSlot>();
};

// A copy of the signed-in user's session, or none.
std::optional<records::AuthSession> current_session(const AuthContext& auth);

}  // namespace lk
