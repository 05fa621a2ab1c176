// The path the system gives an open file or folder, every link and junction
// on the way resolved (GetFinalPathNameByHandleW).
#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace lk::platform::win32 {

// The final path of `entry` in the form `flags` asks for (VOLUME_NAME_DOS,
// VOLUME_NAME_NT, ...); none when the system gives none (GetLastError says
// why).
std::optional<std::wstring> final_path_of(HANDLE entry, DWORD flags);

// "\\?\C:\x" is "C:\x"; "\\?\UNC\server\share" is "\\server\share".
std::filesystem::path without_long_prefix(const std::wstring& path);

}  // namespace lk::platform::win32
