// The benchmarks' figures with the processor's fast paths (the SHA-256
// lanes, the CRC-32 folding: cpu/cpu_features.h) and without them. A run
// on a processor that offers one runs the benchmark again, in a child of
// the same program with LK_NO_FAST_PATHS=1 (the benchmarks are development
// builds, which read that switch).
#pragma once

#include <functional>

namespace lk::bench {

// Prints which fast paths this run uses, runs `benchmark`, then, where
// there were any, the same program without them. The exit status: 0 when
// every run gave 0.
int with_and_without_fast_paths(char** argv, const std::function<int()>& benchmark);

}  // namespace lk::bench
