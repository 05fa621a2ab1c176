/*
 * Runs the tool once from start to end: the input lines are joined and handed over up front, and
 * the collected output is split and parsed after the run. The lookups then search those parsed
 * lines by call id or member name, so a test needs no waiting. When the tool could not start there
 * are no lines, and the lookups give their placeholders.
 */
#include "support/headless_tool.h"

#include <sstream>

#include "json/reader.h"
#include "platform/process.h"
#include "support/test_home.h"
#include "text/path_text.h"

namespace lk::test {
namespace {

const std::filesystem::path kTool = std::filesystem::path(LK_HEADLESS_TOOL);

}  // namespace

const json::Value* HeadlessRun::answer(std::uint64_t id) const {
  for (const json::Value& line : lines) {
    const json::Value* line_id = line.find("id");
    // Points into lines, so it holds only while this run exists and its lines are unchanged.
    if (line_id != nullptr && line_id->as_u64() == id) return &line;
  }
  return nullptr;
}

json::Value HeadlessRun::value(std::uint64_t id) const {
  const json::Value* line = answer(id);
  if (line == nullptr || line->find("ok") == nullptr || line->find("ok")->as_bool() != true)
    return "<no value>";
  return *line->find("value");
}

std::string HeadlessRun::error(std::uint64_t id) const {
  const json::Value* line = answer(id);
  const json::Value* text = line != nullptr ? line->find("error") : nullptr;
  return text != nullptr && text->as_string() != nullptr ? *text->as_string() : "<no error>";
}

std::vector<json::Value> HeadlessRun::with_member(std::string_view member) const {
  std::vector<json::Value> found;
  for (const json::Value& line : lines) {
    if (line.find(member) != nullptr) found.push_back(line);
  }
  return found;
}

json::Value parse_json(std::string_view text) {
  return json::parse(text).value_or(json::Value("<not json>"));
}

HeadlessRun run_headless(const std::filesystem::path& home, const std::vector<std::string>& input,
                         std::vector<std::string> arguments,
                         const std::map<std::string, std::string>& environment) {
  std::string text;
  for (const std::string& line : input)
    text += line + "\n";
  platform::ProcessOptions options{.program = kTool, .arguments = std::move(arguments)};
  options.input = text;
  for (const char* name :
       {"APP_MODE", "AUTH_MODE", "SDK_TEST_MODE", "APP_VERSION", "HOMEPAGE_URL", "LK_LAUNCHER_DEBUG",
        "LARKMOOR_API_BASE_URL", "API_SERVER_URL", "SystemDrive", "APPDATA"}) {
    // Cleared names go in first and the test's own values last, so a name can stand in the list
    // twice: with {"APP_MODE", "live"} it is there without a value and then with "live".
    options.environment.push_back({name, std::nullopt});
  }
  for (platform::EnvironmentOverride& variable : home_environment(home))
    options.environment.push_back(std::move(variable));
  for (const auto& [name, value] : environment)
    options.environment.push_back({name, value});
  HeadlessRun run;
  Result<platform::ProcessOutcome> outcome = platform::run_process(options);
  if (!outcome) {
    run.error_output = outcome.error().chain();
    return run;
  }
  run.started = true;
  // A run without an exit code gives -1, the same as one that never started; the started member
  // tells them apart.
  run.exit_code = outcome->exit_code.value_or(-1);
  run.error_output = outcome->standard_error;
  std::istringstream lines(outcome->standard_output);
  for (std::string line; std::getline(lines, line);)
    run.lines.push_back(parse_json(line));
  return run;
}

}  // namespace lk::test
