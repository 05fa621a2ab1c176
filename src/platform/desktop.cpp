/*
 * Decides by tests on the text alone whether an address may go to the browser; nothing is decoded
 * or looked up.
 */
#include "platform/desktop.h"

#include "text/ascii.h"

namespace lk::platform {

namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

bool is_openable_web_address(std::string_view address) {
  std::string_view rest;
  if (starts_with_ignoring_case(address, "https://")) {
    rest = address.substr(8);
  } else if (starts_with_ignoring_case(address, "http://")) {
    rest = address.substr(7);
  } else {
    return false;
  }
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
  for (const char c : address) {
    // As unsigned values, UTF-8 bytes from 0x80 up pass; as negative chars they would fail the
    // test below.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace lk::platform
