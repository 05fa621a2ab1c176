// A small Windows program that the platform tests start as a child, to see
// from the inside what the child received.
//
//   child_helper args A B ...      writes each argument (UTF-8) followed by a NUL byte
//   child_helper env NAME ...      writes "NAME=value" or "NAME unset", one a line
//   child_helper cwd               writes the working folder
//   child_helper cat               copies standard input to standard output
//   child_helper flood N           writes N bytes to each of stdout and stderr, interleaved
//   child_helper exit N            exits with code N
//   child_helper hang              sleeps until it is killed
//   child_helper spawn-hang PATH   starts "hang" as its own child, writes its id (and a line end)
//                                  into the file PATH, then hangs
//   child_helper write PATH TEXT   writes TEXT into the file PATH
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/win32/wide_text.h"

namespace {

using lk::platform::win32::to_utf8;

void put(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

int write_arguments(int count, wchar_t** arguments) {
  for (int index = 0; index < count; ++index) {
    put(to_utf8(arguments[index]));
    put(std::string_view("\0", 1));
  }
  return 0;
}

int write_environment(int count, wchar_t** names) {
  for (int index = 0; index < count; ++index) {
    wchar_t value[4096];
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(names[index], value, 4096);
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
      put(to_utf8(names[index]) + " unset\n");
    } else {
      put(to_utf8(names[index]) + "=" + to_utf8(std::wstring_view(value, length)) + "\n");
    }
  }
  return 0;
}

int write_folder() {
  wchar_t folder[MAX_PATH];
  const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, folder);
  put(to_utf8(std::wstring_view(folder, length)));
  return 0;
}

int copy_input() {
  char buffer[4096];
  for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
    std::fwrite(buffer, 1, count, stdout);
  return 0;
}

int flood(std::size_t total) {
  const std::string chunk(4096, 'x');
  for (std::size_t written = 0; written < total; written += chunk.size()) {
    const std::size_t size = std::min(chunk.size(), total - written);
    std::fwrite(chunk.data(), 1, size, stdout);
    std::fwrite(chunk.data(), 1, size, stderr);
  }
  return 0;
}

int write_file(const wchar_t* path, const std::string& bytes) {
  FILE* file = ::_wfopen(path, L"wb");
  if (file == nullptr) return 2;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return 0;
}

int spawn_hang(const wchar_t* report) {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" hang";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 2;
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  if (write_file(report, std::to_string(info.dwProcessId) + "\n") != 0) return 2;
  ::Sleep(INFINITE);
  return 0;
}

}  // namespace

int wmain(int count, wchar_t** words) {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  if (count < 2) return 64;
  const std::wstring_view command = words[1];
  if (command == L"args") return write_arguments(count - 2, words + 2);
  if (command == L"env") return write_environment(count - 2, words + 2);
  if (command == L"cwd") return write_folder();
  if (command == L"cat") return copy_input();
  if (command == L"flood" && count == 3) return flood(std::wcstoul(words[2], nullptr, 10));
  if (command == L"exit" && count == 3) return static_cast<int>(std::wcstol(words[2], nullptr, 10));
  if (command == L"hang") ::Sleep(INFINITE);
  if (command == L"spawn-hang" && count == 3) return spawn_hang(words[2]);
  if (command == L"write" && count == 4) return write_file(words[2], to_utf8(words[3]));
  return 64;
}
