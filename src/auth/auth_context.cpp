#include "auth/auth_context.h"

namespace lk {

// Hands out and replaces the session under one mutex; callers work on their own copy, so no lock
// outlives a call.
std::optional<records::AuthSession> SessionSlot::get() const {
  std::lock_guard guard(m_mutex);
  return m_session;
}

void SessionSlot::set(std::optional<records::AuthSession> session) {
  std::lock_guard guard(m_mutex);
  m_session = std::move(session);
}

std::optional<records::AuthSession> current_session(const AuthContext& auth) {
  return auth.session->get();
}

}  // namespace lk
