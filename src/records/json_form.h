// Reading and writing any type that has a codec (records, enumerations,
// lists, maps, texts, booleans, integers) in its JSON form.
//
//   auto config = from_json_text<LauncherConfig>(file_text);  // errors end in " at line L column C"
//   auto request = command_arg<InstallGameRequest>(args, "install_game", "request");
//   std::string answer = to_json(game_info);
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "records/codec.h"

namespace lk::records {

// One whole text: white space may surround the value, nothing else.
template <typename T>
Result<T> from_json_text(std::string_view text) {
  json::Reader reader(text);
  T out{};
  if (auto read = Codec<T>::read_text(reader, out); !read) return read.error();
  if (auto finished = reader.finish(); !finished) return finished.error();
  return out;
}

// The value at the reader's position (inside a text the caller reads).
template <typename T>
Result<T> from_json_reader(json::Reader& reader) {
  T out{};
  if (auto read = Codec<T>::read_text(reader, out); !read) return read.error();
  return out;
}

// An already parsed value; errors carry no position.
template <typename T>
Result<T> from_json_value(const json::Value& value) {
  T out{};
  if (auto read = Codec<T>::read_value(value, out); !read) return read.error();
  return out;
}

template <typename T>
std::string to_json(const T& value) {
  json::Writer writer;
  Codec<T>::write(writer, value);
  return writer.take();
}

// Pretty output, starting at `indent_level` when the text is placed inside
// the caller's own output.
template <typename T>
std::string to_json_pretty(const T& value, int indent_level = 0) {
  json::Writer writer(json::Layout::pretty, indent_level);
  Codec<T>::write(writer, value);
  return writer.take();
}

// "invalid args `{key}` for command `{command}`: {reason}".
Error invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// The argument `key` of a command's argument object. An absent member (or
// arguments that are no object) and a member that does not read both fail
// with the invalid-argument error; the reason is the bare reader error.
template <typename T>
Result<T> command_arg(const json::Value& args, std::string_view command, std::string_view key) {
  const json::Value* member = args.find(key);
  if (member == nullptr) {
    return invalid_args(key, command,
                        "command " + std::string(command) + " missing required key " + std::string(key));
  }
  auto value = from_json_value<T>(*member);
  if (!value) return invalid_args(key, command, value.error().message());
  return value;
}

}  // namespace lk::records
