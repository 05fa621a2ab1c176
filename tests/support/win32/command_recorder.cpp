// A Windows program that writes down how it was started, for the tests of
// code that starts other programs by a command line. tools/dev/windows-test
// installs it in the test prefix as
// C:\windows\system32\WindowsPowerShell\v1.0\powershell.exe; the elevation
// tests start it by ShellExecuteExW.
//
// When kCommandRecordFileVariable names a file, the program writes there
// (whole, through a temporary file and a rename) one JSON object:
//   {"program": its own path, "command_line": GetCommandLineW(),
//    "arguments": [the arguments after its name],
//    "script": the script of "-EncodedCommand" decoded to UTF-8, or null}
// and then exits with the code in kCommandRecorderExitCodeVariable (a
// decimal number, 0 when unset). Texts are UTF-8; command_record.h reads
// the record back.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/writer.h"
#include "platform/win32/wide_text.h"
#include "support/win32/command_record.h"
#include "text/base64.h"

namespace {

using lk::platform::win32::to_utf8;
using lk::platform::win32::to_wide;

std::optional<std::wstring> variable(std::string_view name) {
  wchar_t value[32768];
  const DWORD length = ::GetEnvironmentVariableW(to_wide(name).c_str(), value, 32768);
  if (length == 0 || length >= 32768) return std::nullopt;
  return std::wstring(value, length);
}

std::wstring own_path() {
  wchar_t path[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
  return std::wstring(path, length);
}

// The script as PowerShell reads an encoded command: base64 of UTF-16LE.
std::optional<std::string> decoded_script(const std::wstring& encoded) {
  const auto bytes = lk::text::base64_decode(to_utf8(encoded), lk::text::Base64Alphabet::standard,
                                             lk::text::Base64Padding::required);
  if (!bytes || bytes->size() % 2 != 0) return std::nullopt;
  std::wstring units;
  for (std::size_t index = 0; index < bytes->size(); index += 2)
    units += static_cast<wchar_t>((*bytes)[index] | ((*bytes)[index + 1] << 8));
  return lk::platform::win32::to_utf8_exact(units);
}

std::string record(int count, wchar_t** words) {
  lk::json::Writer out;
  out.begin_object();
  out.key("program");
  out.string(to_utf8(own_path()));
  out.key("command_line");
  out.string(to_utf8(::GetCommandLineW()));
  out.key("arguments");
  out.begin_array();
  std::optional<std::string> script;
  for (int index = 1; index < count; ++index) {
    out.string(to_utf8(words[index]));
    if (std::wstring_view(words[index]) == L"-EncodedCommand" && index + 1 < count)
      script = decoded_script(words[index + 1]);
  }
  out.end_array();
  out.key("script");
  if (script) {
    out.string(*script);
  } else {
    out.null();
  }
  out.end_object();
  return out.take();
}

bool write_whole(const std::wstring& path, const std::string& bytes) {
  const std::wstring partial = path + L".partial";
  const HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool complete =
      ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  ::CloseHandle(file);
  return complete && ::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int wmain(int count, wchar_t** words) {
  const std::optional<std::wstring> record_file = variable(lk::test::kCommandRecordFileVariable);
  if (record_file && !write_whole(*record_file, record(count, words))) return 125;
  const std::optional<std::wstring> exit_code = variable(lk::test::kCommandRecorderExitCodeVariable);
  return exit_code ? static_cast<int>(std::wcstoul(exit_code->c_str(), nullptr, 10)) : 0;
}
