/*
 * Builds errors as a linked chain: an Error owns its message and shares an immutable cause, so
 * copying one copies the top message and a pointer, not the causes.
 */
#include "base/error.h"

#include <utility>

namespace lk {

Error::Error(std::string message) : m_message(std::move(message)) {}

Error::Error(std::string message, Error cause)
    : m_message(std::move(message)), m_cause(std::make_shared<const Error>(std::move(cause))) {}

Error Error::from_os(std::string_view system_message, long code) {
  std::string text(system_message);
  text += " (os error ";
  text += std::to_string(code);
  text += ")";
  return Error(std::move(text));
}

std::string Error::chain() const {
  std::string text = m_message;
  for (const Error* cause = m_cause.get(); cause != nullptr; cause = cause->m_cause.get()) {
    text += ": ";
    text += cause->m_message;
  }
  return text;
}

bool operator==(const Error& a, const Error& b) {
  if (a.m_message != b.m_message) return false;
  // If either cause is missing, the pointers are equal only when both are null. Otherwise the
  // causes are compared by content, link by link.
  if (!a.m_cause || !b.m_cause) return a.m_cause == b.m_cause;
  return *a.m_cause == *b.m_cause;
}

}  // namespace lk
