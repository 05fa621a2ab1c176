// The headless host's JSON-lines protocol.
//
// Input, one a line:
//   {"id":1,"cmd":"get_config","args":{}}      a page call ("args" any JSON
//                                               value, {} when left out)
//   {"tray":"quit"}                              a click on a tray menu item
//   {"second_instance":{"args":[...],"cwd":"/"}} a second start of the program
// Output, one a line:
//   {"id":1,"ok":true,"value":...}  /  {"id":1,"ok":false,"error":"..."}
//   {"event":"operation-state-update","payload":...}
//   {"host":"hide"}, {"host":"open","target":"..."}, {"host":"exit","code":0} ...
// A line that is no valid input gets {"id":null,"ok":false,"error":"..."}
// (with its id when it had one).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "json/value.h"

namespace lk::shell::headless {

struct CallLine {
  json::Value id;
  std::string command;
  std::string args_json;
};

struct TrayLine {
  std::string item_id;
};

struct SecondInstanceLine {
  std::vector<std::string> args;
  std::string cwd;
};

using InputLine = std::variant<CallLine, TrayLine, SecondInstanceLine>;

// The error says what is wrong; `id` is the call's id when one was found.
struct BadLine {
  json::Value id;
  std::string message;
};

std::variant<InputLine, BadLine> parse_input_line(std::string_view line);

std::string answer_line(const json::Value& id, const Result<std::string>& answer);
// Fails when the payload is not JSON text.
Result<std::string> event_line(std::string_view event, std::string_view payload_json);
// {"host":<request>, ...members}
std::string host_line(std::string_view request, json::Value::Object members = {});

}  // namespace lk::shell::headless
