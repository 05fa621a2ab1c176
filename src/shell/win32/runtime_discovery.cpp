/*
 * Finds the WebView2 client library that the launcher should load and reports it with its kind and
 * version. find_runtime asks three sources in turn: the folder named by an environment variable, a
 * folder beside the program, and the registered installations in the list its caller passes in.
 * The first source that applies decides, so a named or neighbouring folder without a usable
 * library gives an error instead of a fall back to the next source. Nothing is cached: each search
 * reads the environment, the registry and the disk again.
 */
#include "shell/win32/runtime_discovery.h"

// windows.h (through the header) comes first: the other system headers build on it.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cwctype>
#include <iostream>
#include <optional>
#include <system_error>

#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/real_path.h"
#include "platform/win32/wide_text.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

namespace fs = std::filesystem;

// The EdgeUpdate client of the Evergreen WebView2 Runtime.
constexpr wchar_t k_runtime_client[] =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr char k_folder_variable[] = "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr wchar_t k_fixed_runtime_beside[] = L"WebView2Runtime";

#if defined(__aarch64__)
constexpr wchar_t k_runtime_architecture[] = L"arm64";
#elif defined(__x86_64__)
constexpr wchar_t k_runtime_architecture[] = L"x64";
#else
constexpr wchar_t k_runtime_architecture[] = L"x86";
#endif

std::string utf8(const fs::path& path) {
  return text::path_to_utf8(path);
}

// The error_code overload does not throw: a path that cannot be examined, like one that does not
// exist, simply counts as no file.
bool is_file(const fs::path& path) {
  std::error_code failure;
  return fs::is_regular_file(path, failure);
}

bool is_folder(const fs::path& path) {
  std::error_code failure;
  return fs::is_directory(path, failure);
}

// A system folder; development builds let a test name it in `variable`.
fs::path system_folder(const KNOWNFOLDERID& id, [[maybe_unused]] std::string_view variable) {
#if LK_DEVELOPMENT_BUILD
  if (std::optional<std::string> named = platform::environment_text(variable))
    return fs::path(platform::win32::to_wide(*named));
#endif
  wchar_t* path = nullptr;
  fs::path folder;
  // With KF_FLAG_DONT_VERIFY the path comes back even if the folder does not exist. The buffer has
  // to be freed after a failure too, when the pointer may be null, and the result then stays
  // empty.
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

// Program Files (x86) first: the runtime's installer puts it there on 64-bit Windows.
std::vector<fs::path> program_files_folders() {
  std::vector<fs::path> folders;
  for (fs::path folder : {system_folder(FOLDERID_ProgramFilesX86, "LK_PROGRAM_FILES_X86_FOR_TESTING"),
                          system_folder(FOLDERID_ProgramFiles, "LK_PROGRAM_FILES_FOR_TESTING")}) {
    // A 32-bit process gets the same folder for both ids; it is listed once, so that no
    // installation is looked at twice.
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  return folders;
}

fs::path edge_application_folder(const fs::path& base) {
  return base / "Microsoft" / "EdgeWebView" / "Application";
}

fs::path program_folder() {
  Result<fs::path> folder = platform::current_program_folder();
  return folder ? *folder : fs::path();
}

// The registered version, or empty when there is none: an uninstalled
// runtime leaves "0.0.0.0" or an empty value behind, and a value that is
// not a version names no installation.
std::wstring registered_version(const RuntimeRegistration& place) {
  wchar_t version[64] = {};
  // The size is in bytes, 128 for the 64 characters. A longer value makes RegGetValueW fail and so
  // counts as no registration. On success the function ensures the terminating null that the
  // conversion below relies on.
  DWORD size = sizeof version;
  LSTATUS read = ::RegGetValueW(place.root, place.key.c_str(), L"pv", RRF_RT_REG_SZ | place.view, nullptr,
                                version, &size);
  if (read != ERROR_SUCCESS) return {};
  std::wstring text(version);
  return text == L"0.0.0.0" || !is_runtime_version(text) ? std::wstring() : text;
}

// What a runtime folder (a version folder or a fixed-version folder) holds.
struct RuntimeFolder {
  fs::path folder;
  fs::path client_library;  // this architecture's
  bool other_architecture_only = false;
};

RuntimeFolder look_into(const fs::path& folder) {
  RuntimeFolder found{folder, folder / "EBWebView" / k_runtime_architecture / "EmbeddedBrowserWebView.dll"};
  // Only looked up when this architecture's library is missing, to let unusable() tell a 32-bit
  // installation from a damaged one. In an x86 build the flag stays false, as x86 is then the
  // wanted one.
  if (!is_file(found.client_library) && std::wstring_view(k_runtime_architecture) != L"x86")
    found.other_architecture_only = is_file(folder / "EBWebView" / "x86" / "EmbeddedBrowserWebView.dll");
  return found;
}

// `where` begins the sentence: "The Microsoft Edge WebView2 Runtime is registered".
Error unusable(const RuntimeFolder& runtime, const std::string& where) {
  if (runtime.other_architecture_only) {
    return Error("The Microsoft Edge WebView2 Runtime in " + utf8(runtime.folder) +
                 " is the 32-bit (x86) one, which this 64-bit launcher cannot use. Install the x64 WebView2 "
                 "Runtime and start the launcher again.");
  }
  return Error(where + ", but " + utf8(runtime.client_library) +
               " is missing. Repair or reinstall the WebView2 Runtime and start the launcher again.");
}

// "a.b.c.d" from the library's version resource; empty without one.
std::wstring file_version(const fs::path& library) {
  DWORD ignored = 0;
  DWORD size = ::GetFileVersionInfoSizeW(library.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> data(size);
  if (!::GetFileVersionInfoW(library.c_str(), 0, size, data.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr)
    return {};
  // Each 32-bit half packs two numbers of 16 bits. 0x00780000 and 0x08A20037 give 120, 0, 2210 and
  // 55, so "120.0.2210.55". `info` points into `data` and is valid only as long as that lives.
  return std::to_wstring(HIWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(LOWORD(info->dwFileVersionMS)) + L"." +
         std::to_wstring(HIWORD(info->dwFileVersionLS)) + L"." +
         std::to_wstring(LOWORD(info->dwFileVersionLS));
}

// The library alone decides: one without a version resource is still accepted, with an empty
// version.
Result<FoundRuntime> fixed_version_runtime(const fs::path& folder, const std::string& where) {
  RuntimeFolder runtime = look_into(folder);
  if (!is_file(runtime.client_library)) return unusable(runtime, where);
  return FoundRuntime{RuntimeKind::FixedVersion, file_version(runtime.client_library),
                      runtime.client_library};
}

// The folder as the system finds it, links and junctions resolved, in lower
// case; empty when it cannot be opened.
std::wstring real_folder(const fs::path& folder) {
  Result<std::optional<fs::path>> resolved = platform::resolve_existing_path(folder);
  if (!resolved || !*resolved) return {};
  std::wstring path = (*resolved)->wstring();
  std::transform(path.begin(), path.end(), path.begin(), [](wchar_t c) { return std::towlower(c); });
  // The callers compare this path as a prefix and expect the separator after it, so it must not
  // end in one itself.
  while (!path.empty() && path.back() == L'\\')
    path.pop_back();
  return path;
}

// Below a folder that only administrators can write.
bool lies_in_protected_folder(const fs::path& folder) {
  std::wstring real = real_folder(folder);
  if (real.empty()) return false;
  std::vector<fs::path> protected_folders = program_files_folders();
  protected_folders.push_back(program_folder());
  return std::any_of(protected_folders.begin(), protected_folders.end(), [&real](const fs::path& base) {
    // The character after the prefix has to be a backslash. Otherwise "c:\program files (x86)\x"
    // would count as below "c:\program files", where the next character is a space. The base
    // folder itself does not count, only what lies below it.
    std::wstring prefix = real_folder(base);
    return !prefix.empty() && real.size() > prefix.size() && real.compare(0, prefix.size(), prefix) == 0 &&
           real[prefix.size()] == L'\\';
  });
}

// The folder the variable names (relative to the program's folder when
// relative), when it is to be taken.
std::optional<fs::path> folder_from_variable(bool elevated) {
  std::optional<std::string> named = platform::environment_text(k_folder_variable);
  if (!named || named->empty()) return std::nullopt;
  fs::path folder(platform::win32::to_wide(*named));
  if (folder.is_relative()) folder = program_folder() / folder;
  if (elevated && !lies_in_protected_folder(folder)) {
    std::cerr << k_folder_variable << " (" << *named
              << ") is ignored: with administrator rights the launcher takes a WebView2 Runtime only from "
                 "below Program Files or its own folder.\n";
    return std::nullopt;
  }
  return folder;
}

}  // namespace

// The machine's key is listed in both registry views, the 32-bit one first, whatever the
// launcher's own architecture is. The user's key needs no view flag, as that part of the registry
// is shared between them. The folders are candidates only and need not exist.
std::vector<RuntimeRegistration> documented_runtime_registrations() {
  std::wstring machine_key = std::wstring(L"SOFTWARE\\") + k_runtime_client;
  std::wstring user_key = std::wstring(L"Software\\") + k_runtime_client;
  std::vector<fs::path> machine_folders;
  for (const fs::path& base : program_files_folders())
    machine_folders.push_back(edge_application_folder(base));
  std::vector<fs::path> user_folders;
  if (Result<fs::path> local = platform::known_folder(platform::KnownFolder::LocalAppData))
    user_folders.push_back(edge_application_folder(*local));
  return {
      {HKEY_LOCAL_MACHINE, machine_key, RRF_SUBKEY_WOW6432KEY, machine_folders, false},
      {HKEY_LOCAL_MACHINE, machine_key, RRF_SUBKEY_WOW6464KEY, machine_folders, false},
      {HKEY_CURRENT_USER, user_key, 0, user_folders, true},
  };
}

// Accepts groups of digits joined by single dots, with no limit on their number: "120.0.2210.55"
// and "7" pass, while "", "1.", ".1" and "1..2" do not. The text becomes a folder name in
// find_installed_runtime, and this form rules out separators and "..".
bool is_runtime_version(std::wstring_view text) {
  bool after_digit = false;
  for (wchar_t c : text) {
    if (c >= L'0' && c <= L'9') {
      after_digit = true;
    } else if (c == L'.' && after_digit) {
      after_digit = false;
    } else {
      return false;
    }
  }
  return after_digit;
}

// Asks about this process, not the user: an administrator's program started without elevation
// under UAC gives false.
bool running_elevated() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  BOOL read = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  ::CloseHandle(token);
  return read != FALSE && elevation.TokenIsElevated != 0;
}

Result<FoundRuntime> find_installed_runtime(const std::vector<RuntimeRegistration>& places, bool elevated) {
  std::optional<Error> problem;  // of the first registration that could not be used
  bool machine_registered = false;
  // The machine's registrations are tried before the user's, whatever the order of the list. A
  // machine registration counts as soon as it has a valid version, even if its library is missing:
  // an elevated launcher then stops with that problem, while one without elevation goes on to the
  // user's.
  for (bool per_user : {false, true}) {
    if (per_user && elevated && machine_registered) break;
    for (const RuntimeRegistration& place : places) {
      if (place.per_user != per_user) continue;
      std::wstring version = registered_version(place);
      if (version.empty()) continue;
      machine_registered = machine_registered || !per_user;
      for (const fs::path& application : place.application_folders) {
        if (application.empty()) continue;
        RuntimeFolder runtime = look_into(application / version);
        if (is_file(runtime.client_library))
          return FoundRuntime{RuntimeKind::Evergreen, version, runtime.client_library};
        // Only the first problem is kept, as it belongs to the place with the highest precedence;
        // it is reported only if no later place has a usable runtime.
        if (!problem) problem = unusable(runtime, "The Microsoft Edge WebView2 Runtime is registered");
      }
    }
  }
  if (problem) return *problem;
  return Error(
      "The Microsoft Edge WebView2 Runtime is not installed. Install the WebView2 Runtime and start the "
      "launcher again.");
}

Result<FoundRuntime> find_runtime(const std::vector<RuntimeRegistration>& places, bool elevated) {
  if (std::optional<fs::path> named = folder_from_variable(elevated)) {
    return fixed_version_runtime(*named, std::string(k_folder_variable) + " names " + utf8(*named));
  }
  fs::path beside = program_folder() / k_fixed_runtime_beside;
  if (is_folder(beside)) {
    return fixed_version_runtime(beside, "The launcher's WebView2 Runtime lies in " + utf8(beside));
  }
  return find_installed_runtime(places, elevated);
}

}  // namespace lk::shell::win32
