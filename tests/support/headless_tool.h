// Runs the lk-headless tool as a real child process for end-to-end tests:
// JSON lines in, the answer, event and host lines out, with HOME and
// XDG_DATA_HOME pointing at the test's own folder and the launcher's
// variables cleared unless the test sets them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace lk::test {

struct HeadlessRun {
  // False when the tool could not be started; error_output says why.
  bool started = false;
  int exit_code = -1;
  std::vector<json::Value> lines;
  std::string error_output;

  // The answer line of call `id`, or null.
  const json::Value* answer(std::uint64_t id) const;
  // The answer's value, or the text "<no value>" when the call failed.
  json::Value value(std::uint64_t id) const;
  // The answer's error text, or "<no error>".
  std::string error(std::uint64_t id) const;
  // The lines that have this member ("event", "host").
  std::vector<json::Value> with_member(std::string_view member) const;
};

HeadlessRun run_headless(const std::filesystem::path& home, const std::vector<std::string>& input,
                         std::vector<std::string> arguments = {},
                         const std::map<std::string, std::string>& environment = {});

json::Value parse_json(std::string_view text);

}  // namespace lk::test
