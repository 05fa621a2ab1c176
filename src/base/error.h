// The error value every fallible operation returns instead of throwing.
//
// An Error carries the message of the step that failed and, optionally, the
// lower-level error it wraps. The page sees only the top message; the debug
// log gets the whole chain joined by ": ". System failures read
// "<system message> (os error N)".
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace lk {

class Error {
 public:
  explicit Error(std::string message);
  Error(std::string message, Error cause);

  // "<system message> (os error N)" for an operating-system error code.
  static Error from_os(std::string_view system_message, long code);

  const std::string& message() const { return m_message; }
  const Error* cause() const { return m_cause.get(); }

  // The message followed by every cause, each after ": ".
  std::string chain() const;

  friend bool operator==(const Error& a, const Error& b);

 private:
  std::string m_message;
  std::shared_ptr<const Error> m_cause;
};

}  // namespace lk
