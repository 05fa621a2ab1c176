// One lk-headless process driven call by call: each call's line is written
// only after the previous call was answered, so sign-in steps that run as
// tasks happen in order. Its input and output are FIFOs.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace lk::test {

struct HeadlessStart {
  std::vector<std::string> arguments;  // the tool's options and "--" start arguments
  std::map<std::string, std::string> environment;
  std::filesystem::path working_folder;
};

class HeadlessSession {
 public:
  explicit HeadlessSession(const HeadlessStart& start);
  ~HeadlessSession();

  // Sends {"id":n,"cmd":command,"args":args} and answers its answer line.
  json::Value call(std::string_view command, std::string_view args_json = "{}");
  // The same in two halves, for calls that run at the same time: the call
  // is sent and its id returned; answer() reads up to that call's answer.
  std::uint64_t begin_call(std::string_view command, std::string_view args_json = "{}");
  json::Value answer(std::uint64_t id);
  // Sends any input line without waiting (a second start, for example).
  void send(std::string_view line);
  // Ends the input and answers the exit code once the tool has ended.
  int finish();

  // Every line the tool wrote so far, in order.
  const std::vector<json::Value>& lines() const { return m_lines; }
  const std::vector<std::string>& raw_lines() const { return m_raw; }
  std::vector<json::Value> events() const;

 private:
  TempDir m_pipes;
  std::unique_ptr<platform::ChildProcess> m_child;
  std::ofstream m_in;
  std::ifstream m_out;
  std::vector<json::Value> m_lines;
  std::vector<std::string> m_raw;
  std::uint64_t m_next_id = 1;
  std::optional<int> m_exit_code;
};

// The answer's value when ok, else {"error": text}.
json::Value outcome_of(const json::Value& answer);

}  // namespace lk::test
