#include "platform/thread.h"

#include <pthread.h>

#include <string>

#include "platform/os_error.h"

namespace lk::platform {

namespace {

struct ThreadStart {
  std::string name;
  const std::function<void()>& work;
};

// Named first, from inside, so that the work already runs under its name.
void* run_work(void* context) {
  const auto& start = *static_cast<const ThreadStart*>(context);
  (void)::pthread_setname_np(::pthread_self(), start.name.c_str());
  start.work();
  return nullptr;
}

}  // namespace

Result<void> run_on_sized_thread(std::string_view name, std::size_t stack_bytes,
                                 const std::function<void()>& work) {
  // Linux keeps 15 bytes of a thread's name.
  ThreadStart start{std::string(name.substr(0, 15)), work};
  pthread_attr_t attributes;
  if (const int error = ::pthread_attr_init(&attributes); error != 0) return os_error(error);
  pthread_t thread;
  int error = ::pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0) error = ::pthread_create(&thread, &attributes, run_work, &start);
  ::pthread_attr_destroy(&attributes);
  if (error != 0) return os_error(error);
  ::pthread_join(thread, nullptr);
  return ok();
}

}  // namespace lk::platform
