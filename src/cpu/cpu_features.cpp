#include "cpu/cpu_features.h"

#include "platform/environment.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>

#include <cstdint>
#define LK_CPUID 1
#endif

namespace lk::cpu {
namespace {

bool fast_paths_switched_off() {
#if LK_DEVELOPMENT_BUILD
  return platform::environment_text(kNoFastPathsVariable) == "1";
#else
  return false;
#endif
}

CpuFeatures processor_features() {
  CpuFeatures features;
#ifdef LK_CPUID
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
  features.pclmul = (ecx >> 1) & 1;
  const bool system_saves_state = (ecx >> 27) & 1;  // OSXSAVE: xgetbv may be asked
  if (system_saves_state) {
    std::uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    features.system_saves_avx512 = (low & 0xE6) == 0xE6;  // SSE, AVX, opmask and both upper halves
  }
  if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return features;
  features.avx512f = (ebx >> 16) & 1;
  features.sha = (ebx >> 29) & 1;
  features.avx512bw = (ebx >> 30) & 1;
  features.vpclmulqdq = (ecx >> 10) & 1;
#endif
  return features;
}

}  // namespace

CpuFeatures detect_cpu_features() {
  return fast_paths_switched_off() ? CpuFeatures{} : processor_features();
}

const CpuFeatures& cpu_features() {
  static const CpuFeatures features = detect_cpu_features();
  return features;
}

}  // namespace lk::cpu
