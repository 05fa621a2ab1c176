#include "shell/win32/stand_in/stand_in_control.h"

namespace lk::test {

StandInRuntime::StandInRuntime(const std::filesystem::path& path)
    : m_library(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {}

StandInRuntime::~StandInRuntime() {
  if (m_library != nullptr) ::FreeLibrary(m_library);
}

template <typename Function>
Function StandInRuntime::find(const char* name) const {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(m_library, name)));
}

std::string StandInRuntime::log() const {
  auto read = find<const char* (*)()>("lk_stand_in_log");
  return read != nullptr ? std::string(read()) : std::string("no stand-in runtime");
}

void StandInRuntime::close_parent_on_controller_request() {
  if (auto set = find<void (*)()>("lk_stand_in_close_parent_on_controller_request")) set();
}

void StandInRuntime::fail_next(const char* step, HRESULT failure) {
  if (auto fail = find<void (*)(const char*, HRESULT)>("lk_stand_in_fail_next")) fail(step, failure);
}

void StandInRuntime::reload() {
  if (auto reload = find<void (*)()>("lk_stand_in_reload")) reload();
}

void StandInRuntime::hold_completion(bool hold) {
  if (auto set = find<void (*)(int)>("lk_stand_in_hold_completion")) set(hold ? 1 : 0);
}

void StandInRuntime::page_message(const std::wstring& source, const std::wstring& json) {
  if (auto send = find<void (*)(const wchar_t*, const wchar_t*)>("lk_stand_in_page_message"))
    send(source.c_str(), json.c_str());
}

void StandInRuntime::fail_process(int kind) {
  if (auto fail = find<void (*)(int)>("lk_stand_in_fail_process")) fail(kind);
}

}  // namespace lk::test
