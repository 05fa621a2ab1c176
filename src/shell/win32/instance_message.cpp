/*
 * Packs a start's arguments and working folder into length-prefixed JSON and unpacks them again.
 * The decoder checks the frame before it parses, then the shape of the JSON, so a bad message
 * yields an error and no partial start.
 */
#include "shell/win32/instance_message.h"

#include <algorithm>

#include "json/reader.h"
#include "json/writer.h"

namespace lk::shell::win32 {

std::string encode_instance_start(const InstanceStart& start) {
  json::Writer out;
  out.begin_object();
  out.key("args");
  out.begin_array();
  for (const std::string& arg : start.args)
    out.string(arg);
  out.end_array();
  out.key("cwd");
  out.string(start.cwd);
  out.end_object();
  std::string body = out.take();
  std::string message;
  // The lowest byte goes first: a body of 300 bytes (0x12C) is announced as 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8)
    message += static_cast<char>((body.size() >> shift) & 0xFF);
  return message + body;
}

std::size_t instance_message_length(std::string_view message) {
  std::size_t length = 0;
  // Works from the highest byte down, so 2C 01 00 00 gives 300 again. The unsigned cast stops
  // bytes above 0x7F from sign-extending. Fewer than four bytes are read as far as they go, and an
  // empty message gives 0.
  for (std::size_t index = std::min<std::size_t>(message.size(), 4); index > 0; --index)
    length = (length << 8) | static_cast<unsigned char>(message[index - 1]);
  return length;
}

Result<InstanceStart> decode_instance_start(std::string_view message) {
  if (message.size() < 4) return Error("the start message is shorter than its length");
  std::size_t length = instance_message_length(message);
  if (length > k_instance_message_limit) return Error("the start message is too long");
  if (message.size() - 4 != length) return Error("the start message does not have the length it gives");
  Result<json::Value> value = json::parse(message.substr(4));
  if (!value) return Error("the start message is not JSON", value.error());
  const json::Value* args = value->find("args");
  const json::Value* cwd = value->find("cwd");
  if (args == nullptr || !args->is_array() || cwd == nullptr || !cwd->is_string()) {
    return Error("the start message has no arguments and folder");
  }
  InstanceStart start{{}, *cwd->as_string()};
  for (const json::Value& arg : *args->as_array()) {
    if (!arg.is_string()) return Error("an argument of the start message is not text");
    start.args.push_back(*arg.as_string());
  }
  return start;
}

}  // namespace lk::shell::win32
