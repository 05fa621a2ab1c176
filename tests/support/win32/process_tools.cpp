// The test prefix's tasklist.exe and taskkill.exe: wine's tasklist prints
// nothing at all and its taskkill words its answers its own way.
// tools/dev/windows-test copies this one program into System32 under both
// names; it acts as the tool its own file name names. The rows are the real
// process list (a Toolhelp32 snapshot), and the answers are those of the
// real tools, formatted by the same code as Linux's emulation
// (platform/tool_emulation): the same options, output and exit codes.
#include <windows.h>
// After windows.h, which they need.
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tool_emulation/process_entry.h"
#include "platform/tool_emulation/taskkill_tool.h"
#include "platform/tool_emulation/tasklist_tool.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "text/ascii.h"

namespace {

using lk::platform::emulation::EndOutcome;
using lk::platform::emulation::ProcessEntry;
using lk::platform::win32::to_utf8;
using lk::platform::win32::UniqueHandle;

std::uint64_t working_set_kib(DWORD pid) {
  const UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  PROCESS_MEMORY_COUNTERS counters{};
  if (!process.valid() || !::K32GetProcessMemoryInfo(process.get(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize / 1024;
}

std::vector<ProcessEntry> snapshot_processes() {
  std::vector<ProcessEntry> processes;
  const UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return processes;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
       more = ::Process32NextW(snapshot.get(), &entry))
    processes.push_back({static_cast<std::uint32_t>(entry.th32ProcessID), to_utf8(entry.szExeFile),
                         working_set_kib(entry.th32ProcessID)});
  return processes;
}

struct WindowSearch {
  DWORD pid = 0;
  bool found = false;
};

// What taskkill does without /F: asks the process's top-level windows to
// close. A process without a window can only be ended with /F.
EndOutcome ask_to_close(DWORD pid) {
  WindowSearch search{pid};
  ::EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto& wanted = *reinterpret_cast<WindowSearch*>(context);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        if (owner == wanted.pid && ::PostMessageW(window, WM_CLOSE, 0, 0)) wanted.found = true;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found ? EndOutcome::Ended : EndOutcome::Denied;
}

EndOutcome end_process(std::uint32_t pid, bool force) {
  const UniqueHandle process(::OpenProcess(PROCESS_TERMINATE, FALSE, pid));
  if (!process.valid())
    return ::GetLastError() == ERROR_INVALID_PARAMETER ? EndOutcome::NotFound : EndOutcome::Denied;
  if (!force) return ask_to_close(pid);
  return ::TerminateProcess(process.get(), 1) ? EndOutcome::Ended : EndOutcome::Denied;
}

void write_all(DWORD which, const std::string& bytes) {
  const HANDLE handle = ::GetStdHandle(which);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written,
                     nullptr) ||
        written == 0)
      return;
    done += written;
  }
}

// "tasklist" or "taskkill": the own file name without its extension.
std::string tool_name() {
  wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
  std::wstring_view name(path, length);
  name = name.substr(name.find_last_of(L"\\/") + 1);
  return lk::ascii_lower(to_utf8(name.substr(0, name.rfind(L'.'))));
}

}  // namespace

int wmain(int count, wchar_t** words) {
  std::vector<std::string> arguments;
  for (int index = 1; index < count; ++index)
    arguments.push_back(to_utf8(words[index]));
  const std::string tool = tool_name();
  lk::platform::emulation::ToolOutput output;
  if (tool == "tasklist") {
    output = lk::platform::emulation::run_tasklist(arguments, snapshot_processes());
  } else if (tool == "taskkill") {
    output = lk::platform::emulation::run_taskkill(arguments, snapshot_processes(), ::GetCurrentProcessId(),
                                                   end_process);
  } else {
    output = {1, {}, "ERROR: this program answers only as tasklist.exe or taskkill.exe.\r\n"};
  }
  // Like the real tools, in the system's OEM code page.
  write_all(STD_OUTPUT_HANDLE, lk::platform::win32::utf8_to_oem_text(output.standard_output));
  write_all(STD_ERROR_HANDLE, lk::platform::win32::utf8_to_oem_text(output.standard_error));
  return output.exit_code;
}
