/*
 * Finds an answer's headers by a linear search and words the error for a status the caller
 * rejects.
 */
#include "net/http_client.h"

#include "text/ascii.h"

namespace lk::net {

std::optional<std::string> ResponseHead::header(std::string_view name) const {
  for (const auto& header : headers) {
    if (equal_ignoring_ascii_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

Error status_error(const ResponseHead& head) {
  std::string message = "HTTP status " + std::to_string(head.status);
  // Without a reason the text reads "HTTP status 404 for" and the URL.
  if (!head.reason.empty()) message += " " + head.reason;
  message += " for " + head.final_url;
  return Error(std::move(message));
}

}  // namespace lk::net
