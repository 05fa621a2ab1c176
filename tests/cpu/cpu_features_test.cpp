#include "cpu/cpu_features.h"

#include <gtest/gtest.h>

#include "platform/environment.h"

namespace lk::cpu {
namespace {

bool any(const CpuFeatures& features) {
  return features.avx512f || features.avx512bw || features.sha || features.pclmul || features.vpclmulqdq ||
         features.system_saves_avx512;
}

// The fast paths need their every part: the instructions and the system
// saving the registers they use.
TEST(CpuFeaturesTest, AFastPathIsOfferedOnlyWithAllItNeeds) {
  const CpuFeatures features = detect_cpu_features();
  if (features.sha256_lanes()) {
    EXPECT_TRUE(features.avx512f && features.avx512bw && features.sha && features.system_saves_avx512);
  }
  if (features.crc32_folding()) {
    EXPECT_TRUE(features.avx512f && features.vpclmulqdq && features.pclmul && features.system_saves_avx512);
  }
  CpuFeatures without_saving = features;
  without_saving.system_saves_avx512 = false;
  EXPECT_FALSE(without_saving.sha256_lanes());
  EXPECT_FALSE(without_saving.crc32_folding());
}

// Development builds read LK_NO_FAST_PATHS=1 and then offer nothing, so the
// portable paths can be measured on any processor; other values change
// nothing, and release builds never read it.
TEST(CpuFeaturesTest, TheSwitchTurnsEveryFastPathOff) {
  ASSERT_TRUE(platform::unset_environment(kNoFastPathsVariable));
  const CpuFeatures detected = detect_cpu_features();
  ASSERT_TRUE(platform::set_environment(kNoFastPathsVariable, "0"));
  EXPECT_EQ(any(detect_cpu_features()), any(detected));
  ASSERT_TRUE(platform::set_environment(kNoFastPathsVariable, "1"));
  EXPECT_EQ(any(detect_cpu_features()), LK_DEVELOPMENT_BUILD ? false : any(detected));
  ASSERT_TRUE(platform::unset_environment(kNoFastPathsVariable));
}

}  // namespace
}  // namespace lk::cpu
