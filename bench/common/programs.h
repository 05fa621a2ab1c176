// Running the reference tools: one program or many at once, with their
// standard output sent to a file, read back, or read and dropped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lk::bench {

struct Program {
  std::vector<std::string> arguments;
  std::filesystem::path directory{};    // where it runs; empty: here
  std::filesystem::path output_file{};  // its standard output; empty: inherited
  bool errors_to_output = false;        // its standard error joins its standard output
};

// Runs the program and waits; true when it exits with status 0.
bool run_program(const Program& program);

// Starts every program at once and waits for all; true when all exit with 0.
bool run_programs(const std::vector<Program>& programs);

// The program's standard output, or none when it fails.
std::optional<std::string> program_output(const Program& program);

// Reads the program's standard output and drops it (the cheapest sink that
// needs no device file); the number of bytes read, or none when it fails.
std::optional<std::uint64_t> drained_program_output(const Program& program);

// True when `name` is found on PATH.
bool program_exists(const std::string& name);

}  // namespace lk::bench
