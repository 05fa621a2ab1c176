// fake_bridge: stands in for the login SDK's bridge program, which cannot
// run here. It answers from "bridge-scenario.json" in the folder it was
// started from (the folder of argv[0]) and appends one JSON line per start
// to "bridge-requests.jsonl" there:
//   {"input":"<the bytes read>","mode":"<MODE>","pid":123,"read":true}
//
// The scenario holds one entry per action and a "default" for the rest:
//   {"login": {"stdout": "{\"success\":true}", "stderr": "", "exit": 0},
//    "init_sdk": {"hang": true}, "default": {"stdout_bytes": 10485760}}
// Members of an entry: "stdout" (text written), "stdout_bytes" (that many
// "x" written after it), "stderr", "exit" (code, 0 when absent), "hang"
// (never ends), "read_input" (false: answers and exits without reading),
// "wait_for_starts" (answers only once that many starts are logged, which
// shows that bridge programs run side by side).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(std::istream& stream) {
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

lk::json::Value load_scenario(const fs::path& folder) {
  std::ifstream file(folder / "bridge-scenario.json", std::ios::binary);
  lk::Result<lk::json::Value> scenario = lk::json::parse(read_all(file));
  if (!scenario) {
    std::fprintf(stderr, "fake_bridge: bad scenario: %s\n", scenario.error().message().c_str());
    std::exit(70);
  }
  return *scenario;
}

std::string action_of(const std::string& input) {
  lk::Result<lk::json::Value> request = lk::json::parse(input);
  const lk::json::Value* action = request ? request->find("action") : nullptr;
  return action != nullptr && action->as_string() != nullptr ? *action->as_string() : "";
}

void log_start(const fs::path& folder, const std::string& input, bool read) {
  lk::json::Value entry = lk::json::Value::Object{};
  entry["input"] = input;
  const char* mode = std::getenv("MODE");
  entry["mode"] = mode != nullptr ? lk::json::Value(mode) : lk::json::Value();
  entry["pid"] = static_cast<std::int64_t>(lk::platform::current_process_id());
  entry["read"] = read;
  std::ofstream log(folder / "bridge-requests.jsonl", std::ios::binary | std::ios::app);
  log << lk::json::to_json(entry) << '\n';
}

std::size_t logged_starts(const fs::path& folder) {
  std::ifstream log(folder / "bridge-requests.jsonl", std::ios::binary);
  std::size_t count = 0;
  for (std::string line; std::getline(log, line);)
    ++count;
  return count;
}

// Blocks until the request log holds `count` starts, looking every few
// milliseconds; gives up after a minute, so a test that never makes the
// other starts fails on its answer instead of hanging.
void wait_for_starts(const fs::path& folder, std::uint64_t count) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (logged_starts(folder) < count && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool flag(const lk::json::Value& entry, std::string_view name, bool fallback) {
  const lk::json::Value* member = entry.find(name);
  return member != nullptr && member->as_bool() ? *member->as_bool() : fallback;
}

std::string text(const lk::json::Value& entry, std::string_view name) {
  const lk::json::Value* member = entry.find(name);
  return member != nullptr && member->as_string() != nullptr ? *member->as_string() : "";
}

void write_all(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

// The bridge's pipes carry JSON bytes: no line-end translation on Windows.
void use_binary_streams() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
}

}  // namespace

int main(int, char** argv) {
  use_binary_streams();
  const fs::path folder = fs::path(argv[0]).parent_path();
  const lk::json::Value scenario = load_scenario(folder);
  // Which entry applies is known only from the input; a start that must not
  // read takes the "default" entry.
  const lk::json::Value* fallback = scenario.find("default");
  const bool read_first = fallback == nullptr || flag(*fallback, "read_input", true);
  const std::string input = read_first ? read_all(std::cin) : std::string();
  const lk::json::Value* entry = scenario.find(action_of(input));
  if (entry == nullptr) entry = fallback;
  const lk::json::Value empty = lk::json::Value::Object{};
  if (entry == nullptr) entry = &empty;
  log_start(folder, input, read_first);
  if (const lk::json::Value* starts = entry->find("wait_for_starts"); starts != nullptr && starts->as_u64())
    wait_for_starts(folder, *starts->as_u64());

  write_all(stdout, text(*entry, "stdout"));
  if (const lk::json::Value* count = entry->find("stdout_bytes"); count != nullptr && count->as_u64()) {
    const std::string chunk(65536, 'x');
    for (std::uint64_t left = *count->as_u64(); left > 0;) {
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      write_all(stdout, std::string_view(chunk).substr(0, size));
      left -= size;
    }
  }
  write_all(stderr, text(*entry, "stderr"));
  if (flag(*entry, "hang", false)) {
    for (;;)
      std::this_thread::sleep_for(std::chrono::hours(1));
  }
  const lk::json::Value* code = entry->find("exit");
  return code != nullptr && code->as_i64() ? static_cast<int>(*code->as_i64()) : 0;
}
