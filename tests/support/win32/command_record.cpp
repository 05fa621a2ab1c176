/*
 * Reads the recorder's JSON file back into a CommandRecord and checks the type of each member
 * before using it. The waiting variant repeats that same read until it succeeds or time runs out.
 */
#include "support/win32/command_record.h"

#include <thread>

#include "json/reader.h"
#include "platform/files.h"

namespace lk::test {

namespace {

// Null both for a missing member and for one that is not text. The pointer refers into `record`,
// which must outlive it.
const std::string* text_member(const json::Value& record, std::string_view name) {
  const json::Value* member = record.find(name);
  return member == nullptr ? nullptr : member->as_string();
}

}  // namespace

Result<CommandRecord> read_command_record(const std::filesystem::path& file) {
  Result<std::string> text = platform::read_file(file);
  if (!text) return Error("reading the command record", text.error());
  Result<json::Value> parsed = json::parse(*text);
  if (!parsed) return Error("parsing the command record", parsed.error());
  const std::string* program = text_member(*parsed, "program");
  const std::string* command_line = text_member(*parsed, "command_line");
  const json::Value* arguments = parsed->find("arguments");
  const json::Value* script = parsed->find("script");
  // `script` must be present even when there was none: null leaves the field unset, while a
  // missing member is an error.
  if (program == nullptr || command_line == nullptr || arguments == nullptr || !arguments->is_array() ||
      script == nullptr || !(script->is_null() || script->is_string())) {
    return Error("the command record misses a member");
  }
  CommandRecord record{.program = *program, .command_line = *command_line};
  for (const json::Value& argument : *arguments->as_array()) {
    if (!argument.is_string()) return Error("an argument of the command record is no text");
    record.arguments.push_back(*argument.as_string());
  }
  if (script->is_string()) record.script = *script->as_string();
  return record;
}

Result<CommandRecord> wait_for_command_record(const std::filesystem::path& file,
                                              std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    Result<CommandRecord> record = read_command_record(file);
    // Reading comes before the deadline check, so even zero patience gets one read. Any error is
    // retried, not just a missing file.
    if (record || std::chrono::steady_clock::now() > deadline) return record;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace lk::test
