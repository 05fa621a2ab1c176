// What the command recorder (command_recorder.cpp) wrote down of one start,
// and the variables that tell it where to write and how to end.
//
//   const test::TempDir folder;
//   set_environment(test::kCommandRecordFileVariable, path_to_utf8(folder.path() / "run.json"));
//   ... the code under test starts the recorder ...
//   Result<test::CommandRecord> run = test::read_command_record(folder.path() / "run.json");
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::test {

// The file the recorder writes its record to; it records nothing without it.
inline constexpr std::string_view kCommandRecordFileVariable = "LK_COMMAND_RECORD_FILE";
// Its exit code, a decimal number (0 when unset).
inline constexpr std::string_view kCommandRecorderExitCodeVariable = "LK_COMMAND_RECORDER_EXIT_CODE";

struct CommandRecord {
  std::string program{};                 // its own path (GetModuleFileNameW)
  std::string command_line{};            // GetCommandLineW()
  std::vector<std::string> arguments{};  // the C runtime's split, after the program's name
  std::optional<std::string> script{};   // the decoded "-EncodedCommand", when it had one
};

// The record in `file`; an error when there is none or it is not the
// recorder's.
Result<CommandRecord> read_command_record(const std::filesystem::path& file);

// The record once the recorder has written it, for a recorder started
// without a handle to wait on (ShellExecuteExW): polls for at most
// `patience`, then gives the error of the last read.
Result<CommandRecord> wait_for_command_record(const std::filesystem::path& file,
                                              std::chrono::milliseconds patience);

}  // namespace lk::test
