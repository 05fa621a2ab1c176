/*
 * Calls run_on_sized_thread with a name, a stack size and a callable, and has the callable collect
 * facts about the thread it finds itself on. The test then compares them with what was asked for.
 * The facts come from the system's own queries, with one branch for Windows and one for pthreads.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/wide_text.h"
#else
#include <pthread.h>
#endif

namespace lk::platform {
namespace {

struct ThreadFacts {
  std::size_t stack_bytes = 0;
  std::string name;
  std::thread::id id;
};

// The running thread's stack size and name, as the system reports them.
ThreadFacts this_thread_facts() {
  ThreadFacts facts;
  facts.id = std::this_thread::get_id();
#ifdef _WIN32
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  ::GetCurrentThreadStackLimits(&low, &high);
  facts.stack_bytes = high - low;
  // Looked up, as the code under test looks up SetThreadDescription.
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto get_description = reinterpret_cast<GetDescription>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  PWSTR description = nullptr;
  if (get_description != nullptr && SUCCEEDED(get_description(::GetCurrentThread(), &description))) {
    facts.name = win32::to_utf8(description);
    ::LocalFree(description);
  }
#else
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &facts.stack_bytes);
    ::pthread_attr_destroy(&attributes);
  }
  // Linux keeps at most 15 characters and a null; "lk-app-context" has 14, so it comes back uncut.
  char name[16] = {};
  ::pthread_getname_np(::pthread_self(), name, sizeof name);
  facts.name = name;
#endif
  return facts;
}

TEST(SizedThreadTest, RunsTheWorkOnANamedThreadWithTheStackAskedFor) {
  constexpr std::size_t kEightMiB = 8u << 20;
  ThreadFacts facts;
  // The callable writes to facts by reference and the checks read it straight after, so the work
  // must be finished when this call returns.
  const Result<void> ran =
      run_on_sized_thread("lk-app-context", kEightMiB, [&] { facts = this_thread_facts(); });
  ASSERT_TRUE(ran) << ran.error().message();
  EXPECT_NE(facts.id, std::this_thread::get_id());
  EXPECT_EQ(facts.name, "lk-app-context");
  EXPECT_GE(facts.stack_bytes, kEightMiB);
  // Leaves less than 1 MiB for rounding: 8 MiB passes, 9 MiB does not.
  EXPECT_LT(facts.stack_bytes, kEightMiB + (1u << 20));
}

}  // namespace
}  // namespace lk::platform
