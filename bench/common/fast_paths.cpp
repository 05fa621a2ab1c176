/*
 * Runs the given benchmark in this process, then starts the same program again as a child with the
 * fast paths switched off through the environment. The child finds the variable already set to "1"
 * and returns after its own benchmark, which ends the recursion.
 */
#include "common/fast_paths.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/programs.h"
#include "cpu/cpu_features.h"
#include "platform/environment.h"

namespace lk::bench {

int with_and_without_fast_paths(char** argv, const std::function<int()>& benchmark) {
  const cpu::CpuFeatures& features = cpu::cpu_features();
  const bool switched_off = platform::environment_text(cpu::kNoFastPathsVariable) == "1";
  std::printf("fast paths: SHA-256 lanes %s, CRC-32 folding %s%s\n", features.sha256_lanes() ? "on" : "off",
              features.crc32_folding() ? "on" : "off",
              switched_off ? " (switched off by LK_NO_FAST_PATHS=1)" : "");
  const int status = benchmark();
  if (switched_off) return status;
  if (!features.sha256_lanes() && !features.crc32_folding()) {
    std::printf("this processor offers no fast path: the figures above are the portable paths'\n");
    return status;
  }
  std::printf("\nthe same without the fast paths:\n");
  // The child inherits standard output, so text still buffered here would otherwise appear after
  // the child's figures.
  std::fflush(stdout);
  if (!platform::set_environment(cpu::kNoFastPathsVariable, "1")) return 1;
  // argv[0] is copied too, so the child is the same program with the same options.
  std::vector<std::string> arguments;
  for (char** argument = argv; *argument != nullptr; ++argument)
    arguments.emplace_back(*argument);
  const bool again = run_program({.arguments = arguments});
  return status == 0 && again ? 0 : 1;
}

}  // namespace lk::bench
