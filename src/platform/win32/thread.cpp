#include "platform/thread.h"

#include <windows.h>

#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace lk::platform {

namespace {

DWORD WINAPI run_work(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return 0;
}

// SetThreadDescription came with Windows 10 1607: looked up, not linked.
void name_thread(HANDLE thread, std::string_view name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set_description = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(::GetProcAddress(kernel, "SetThreadDescription")));
  if (set_description != nullptr) (void)set_description(thread, win32::to_wide(name).c_str());
}

}  // namespace

Result<void> run_on_sized_thread(std::string_view name, std::size_t stack_bytes,
                                 const std::function<void()>& work) {
  // Created suspended, so that it has its name before it runs.
  const win32::UniqueHandle thread(
      ::CreateThread(nullptr, stack_bytes, run_work, const_cast<std::function<void()>*>(&work),
                     CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread.valid()) return last_os_error();
  name_thread(thread.get(), name);
  ::ResumeThread(thread.get());
  ::WaitForSingleObject(thread.get(), INFINITE);
  return ok();
}

}  // namespace lk::platform
