// A box shown for real on Windows, through the powershell.exe of the test
// prefix: the command recorder that tools/dev/windows-test installs, which
// writes down how it was started and ends with the code the test gives it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/message_box/message_box.h"
#include "platform/win32/wide_text.h"
#include "support/temp_dir.h"
#include "support/win32/command_record.h"
#include "text/path_text.h"

namespace lk::testing {

// Runs `show`, code that shows boxes, with powershell ending with
// `exit_code` and no scripted answers in the way. Gives how powershell was
// last started, or nullopt when it did not run.
template <typename Show>
std::optional<test::CommandRecord> recorded_powershell_run(std::uint32_t exit_code, Show&& show) {
  const test::TempDir folder;
  const std::filesystem::path record = folder.path() / "powershell.json";
  EXPECT_TRUE(platform::unset_environment(platform::kMessageBoxScriptDirVariableForTesting));
  EXPECT_TRUE(platform::set_environment(test::kCommandRecordFileVariable, text::path_to_utf8(record)));
  EXPECT_TRUE(platform::set_environment(test::kCommandRecorderExitCodeVariable, std::to_string(exit_code)));
  show();
  EXPECT_TRUE(platform::unset_environment(test::kCommandRecordFileVariable));
  EXPECT_TRUE(platform::unset_environment(test::kCommandRecorderExitCodeVariable));
  Result<test::CommandRecord> run = test::read_command_record(record);
  if (!run) return std::nullopt;
  return std::move(*run);
}

struct RecordedBox {
  platform::MessageBoxAnswer answer = platform::MessageBoxAnswer::not_shown;
  // How powershell was started; nullopt when it did not run.
  std::optional<test::CommandRecord> run{};
};

// Shows the box through recorded_powershell_run().
inline RecordedBox show_recorded_box(const platform::MessageBoxRequest& request,
                                     std::uint32_t exit_code = 0) {
  RecordedBox box;
  box.run = recorded_powershell_run(exit_code, [&] { box.answer = platform::show_message_box(request); });
  return box;
}

}  // namespace lk::testing
