/*
 * Translates between lines of JSON text and the headless host's typed values, keeping no state
 * between calls. Input is parsed once and sorted by the keys it has; whatever does not fit comes
 * back as a BadLine, not as a failure. Output lines are built as one object each, without the line
 * end, which the caller adds.
 */
#include "shell/headless/protocol.h"

#include "json/reader.h"
#include "json/writer.h"

namespace lk::shell::headless {
namespace {

std::string compact(const json::Value& value) {
  json::Writer out;
  out.value(value);
  return out.take();
}

std::variant<InputLine, BadLine> parse_call(const json::Value::Object& call) {
  // Read first, so that even a faulty call can be matched by its sender: {"id":7,"cmd":5} gives a
  // BadLine with id 7. Without an id the value is null.
  json::Value id = call.contains("id") ? call.at("id") : json::Value();
  const json::Value* cmd = call.contains("cmd") ? &call.at("cmd") : nullptr;
  if (cmd == nullptr || !cmd->is_string()) return BadLine{id, "a call needs \"cmd\", a string"};
  // Only missing "args" become {}; an explicit null is passed on as null.
  std::string args = call.contains("args") ? compact(call.at("args")) : "{}";
  return InputLine{CallLine{id, *cmd->as_string(), std::move(args)}};
}

std::variant<InputLine, BadLine> parse_second_instance(const json::Value& start) {
  const BadLine bad{json::Value(), "\"second_instance\" needs \"args\", strings, and \"cwd\", a string"};
  const json::Value* args = start.find("args");
  const json::Value* cwd = start.find("cwd");
  if (args == nullptr || !args->is_array() || cwd == nullptr || !cwd->is_string()) return bad;
  SecondInstanceLine line{{}, *cwd->as_string()};
  for (const json::Value& arg : *args->as_array()) {
    // One argument that is not a string rejects the whole line, so the handler never gets a
    // shortened list.
    if (!arg.is_string()) return bad;
    line.args.push_back(*arg.as_string());
  }
  return InputLine{std::move(line)};
}

// Answers and payloads are checked to be JSON, then passed on as the command
// wrote them, so records keep their declaration order on the line. Text with
// a line break (not compact) is written anew, since one message is one line.
void splice(json::Writer& out, std::string_view json_text, const json::Value& parsed) {
  // JSON allows no raw line break inside a string, so one found here is mere layout and writing
  // the parsed value anew loses no content.
  if (json_text.find_first_of("\r\n") == std::string_view::npos) {
    out.raw_value(json_text);
  } else {
    out.value(parsed);
  }
}

}  // namespace

std::variant<InputLine, BadLine> parse_input_line(std::string_view line) {
  Result<json::Value> parsed = json::parse(line);
  if (!parsed) return BadLine{json::Value(), "malformed line: " + parsed.error().message()};
  const json::Value::Object* object = parsed->as_object();
  if (object == nullptr) return BadLine{json::Value(), "a line must be a JSON object"};
  // The keys are tried in a fixed order: {"tray":"quit","cmd":"x"} is a tray click and its "cmd"
  // is ignored. An object with neither special key is taken as a call.
  if (const json::Value* tray = parsed->find("tray")) {
    if (!tray->is_string()) return BadLine{json::Value(), "\"tray\" must be a string"};
    return InputLine{TrayLine{*tray->as_string()}};
  }
  if (const json::Value* start = parsed->find("second_instance")) return parse_second_instance(*start);
  return parse_call(*object);
}

std::string answer_line(const json::Value& id, const Result<std::string>& answer) {
  Result<json::Value> value = answer ? json::parse(*answer) : Result<json::Value>(answer.error());
  // Only a successful answer with bad text gets this message; a command's own error is kept. For
  // id 3 the text `oops` gives {"id":3,"ok":false,"error":"the command's answer is not JSON"}.
  if (!value && answer) value = Error("the command's answer is not JSON");
  json::Writer out;
  out.begin_object();
  out.key("id");
  out.value(id);
  out.key("ok");
  out.boolean(value.has_value());
  if (value) {
    out.key("value");
    splice(out, *answer, *value);
  } else {
    out.key("error");
    // Just the top message goes on the line, without the errors that caused it.
    out.string(value.error().message());
  }
  out.end_object();
  return out.take();
}

Result<std::string> event_line(std::string_view event, std::string_view payload_json) {
  Result<json::Value> payload = json::parse(payload_json);
  // The parser's error is kept as the cause, and no line is produced.
  if (!payload) return Error("the event's payload is not JSON", payload.error());
  json::Writer out;
  out.begin_object();
  out.key("event");
  out.string(event);
  out.key("payload");
  splice(out, payload_json, *payload);
  out.end_object();
  return out.take();
}

// With no members, "hide" gives {"host":"hide"}. The members are written beside "host", not nested
// below it, so none should itself be called "host".
std::string host_line(std::string_view request, json::Value::Object members) {
  json::Writer out;
  out.begin_object();
  out.key("host");
  out.string(request);
  for (const auto& [key, value] : members) {
    out.key(key);
    out.value(value);
  }
  out.end_object();
  return out.take();
}

}  // namespace lk::shell::headless
