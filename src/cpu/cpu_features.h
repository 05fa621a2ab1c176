// What the processor offers the hand-written fast paths (the SHA-256 lanes,
// the CRC-32 folding), asked once for the whole program. On x86-64 with GCC
// or clang the processor and the system are asked; elsewhere nothing is
// offered and the portable paths run.
//
// In development builds the environment variable LK_NO_FAST_PATHS set to
// "1" offers nothing either, so that the portable paths can be measured
// and tested on any machine; release builds never read it.
#pragma once

#include <string_view>

namespace lk::cpu {

inline constexpr std::string_view kNoFastPathsVariable = "LK_NO_FAST_PATHS";

struct CpuFeatures {
  bool avx512f = false;
  bool avx512bw = false;
  bool sha = false;         // the SHA extensions
  bool pclmul = false;      // 128-bit carry-less multiplication
  bool vpclmulqdq = false;  // its 512-bit form
  // The system saves the SSE, AVX and AVX-512 registers across switches;
  // without it none of the AVX-512 features above may be used.
  bool system_saves_avx512 = false;

  // Sixteen SHA-256 messages side by side, and one with the SHA extensions.
  bool sha256_lanes() const { return system_saves_avx512 && avx512f && avx512bw && sha; }
  // The CRC-32 folded 512 bits a step.
  bool crc32_folding() const { return system_saves_avx512 && avx512f && vpclmulqdq && pclmul; }
};

// The features, asked anew at every call (the switch included).
CpuFeatures detect_cpu_features();

// detect_cpu_features() of the first call, for the rest of the program.
const CpuFeatures& cpu_features();

}  // namespace lk::cpu
