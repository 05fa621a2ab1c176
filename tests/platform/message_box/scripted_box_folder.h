// The folder that answers the message boxes of the programs a test runs as
// children (development builds): give a child environment(), write the
// answers, and read back the boxes it showed.
//
//   test::ScriptedBoxFolder boxes(home.path() / "boxes");
//   boxes.set_answers({"yes"});
//   options.environment = boxes.environment();
//   ...
//   EXPECT_EQ(boxes.logged_boxes(), (std::vector<std::string>{
//       R"({"title":"LKLauncher","text":"Continue?","buttons":"yes_no","icon":"question"})"}));
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/message_box/message_box.h"
#include "platform/process.h"

namespace lk::test {

class ScriptedBoxFolder {
 public:
  explicit ScriptedBoxFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {
    std::filesystem::create_directories(m_folder);
  }

  const std::filesystem::path& path() const { return m_folder; }

  // The answers of boxes 0, 1, 2... ("ok", "yes", "no", "not_shown").
  void set_answers(const std::vector<std::string>& answers) const {
    std::string text;
    for (const std::string& answer : answers)
      text += answer + "\n";
    EXPECT_TRUE(platform::write_file_atomically(m_folder / "answers.txt", text));
  }

  // Every box shown so far, one compact JSON object each, in their order.
  std::vector<std::string> logged_boxes() const {
    const std::string log = platform::read_file(m_folder / "boxes.jsonl").value_or("");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(log.substr(start, end - start));
    EXPECT_EQ(start, log.size()) << "the box log ends inside a line";
    return lines;
  }

  // Points a child at this folder, with no display to fall back on.
  std::vector<platform::EnvironmentOverride> environment() const {
    return {{std::string(platform::kMessageBoxScriptDirVariableForTesting), m_folder.string()},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_DISPLAY", std::nullopt}};
  }

 private:
  std::filesystem::path m_folder;
};

}  // namespace lk::test
