/*
 * Builds the temporary name for an atomic write and, in development builds, keeps one process-wide
 * choice of the write step that is to fail.
 */
#include "platform/atomic_write_support.h"

#include <atomic>
#include <string>

#include "platform/random_name.h"
#include "text/path_text.h"

namespace lk::platform {

namespace {

#if LK_DEVELOPMENT_BUILD
// -1 when no step is made to fail.
std::atomic<int> g_failing_step{-1};
#endif

}  // namespace

#if LK_DEVELOPMENT_BUILD
void fail_atomic_write_for_testing(std::optional<AtomicWriteStep> step) {
  g_failing_step.store(step ? static_cast<int>(*step) : -1);
}
#endif

// "/a/save.json" gives "/a/.save.json.tmp-" and a random suffix.
std::filesystem::path temporary_path_beside(const std::filesystem::path& target) {
  return target.parent_path() /
         text::utf8_to_path("." + text::path_to_utf8(target.filename()) + ".tmp-" + random_name_suffix());
}

bool atomic_write_step_fails(AtomicWriteStep step) {
#if LK_DEVELOPMENT_BUILD
  // The stored -1 equals no step, since the enumerators count from 0.
  return g_failing_step.load() == static_cast<int>(step);
#else
  (void)step;
  return false;
#endif
}

}  // namespace lk::platform
