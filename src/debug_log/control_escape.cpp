// Escaping of control characters in debug-log messages, so that a value
// from outside (a typed name, a path, a server's text) can never start a
// line of its own in the log.
#include <cstdio>
#include <string>
#include <string_view>

#include "debug_log/debug_log.h"

namespace lk {
namespace {

void append_code_point_escape(std::string& out, unsigned code_point) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\u%04x", code_point);
  out += escape;
}

// The C1 controls U+0080 to U+009F are the two bytes C2 80 to C2 9F in UTF-8.
bool is_c1_control_at(std::string_view text, std::size_t index) {
  return static_cast<unsigned char>(text[index]) == 0xC2 && index + 1 < text.size() &&
         static_cast<unsigned char>(text[index + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[index + 1]) <= 0x9F;
}

}  // namespace

std::string escape_control_characters(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (std::size_t index = 0; index < message.size(); ++index) {
    const auto byte = static_cast<unsigned char>(message[index]);
    if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      append_code_point_escape(out, byte);
    } else if (is_c1_control_at(message, index)) {
      append_code_point_escape(out, static_cast<unsigned char>(message[++index]));
    } else {
      out.push_back(message[index]);
    }
  }
  return out;
}

}  // namespace lk
