// What a test asks of the stand-in WebView2 runtime (stand_in_runtime.cpp),
// through the library's exports. The test loads the same library file as the
// host, so both see one runtime.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

namespace lk::test {

class StandInRuntime {
 public:
  // Loads the library at `path` (a second reference to the host's copy).
  explicit StandInRuntime(const std::filesystem::path& path);
  ~StandInRuntime();
  StandInRuntime(const StandInRuntime&) = delete;
  StandInRuntime& operator=(const StandInRuntime&) = delete;

  bool loaded() const { return m_library != nullptr; }

  // What the runtime saw, one line a happening:
  //   "environment loader|runtime|fixed-version runtime version=V data=FOLDER"
  //   "controller", "controller aborted", "closed", "visible 0|1", "moved"
  //   "served STATUS BYTES CONTENT-TYPE", "loaded", "cancelled URI"
  //   "to-page loaded=0|1 JSON"
  std::string log() const;
  // The next controller request finds its parent window gone, as if the
  // user had closed it while the runtime started.
  void close_parent_on_controller_request();
  // The next "environment" or "controller" the host asks for fails with `failure`.
  void fail_next(const char* step, HRESULT failure);
  // The page reloads itself.
  void reload();
  // Navigations wait before they complete until released.
  void hold_completion(bool hold);
  // The page's script sends `json` as a web message from `source`.
  void page_message(const std::wstring& source, const std::wstring& json);
  // A process of the runtime ends (a COREWEBVIEW2_PROCESS_FAILED_KIND).
  void fail_process(int kind);

 private:
  template <typename Function>
  Function find(const char* name) const;
  HMODULE m_library = nullptr;
};

}  // namespace lk::test
