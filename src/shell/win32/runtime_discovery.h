// Where the WebView2 runtime's own client library (EmbeddedBrowserWebView.dll)
// is taken from, as Microsoft documents the loader's search:
//   1. the folder that WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names, a
//      fixed-version runtime;
//   2. the fixed-version runtime folder beside the program
//      ("WebView2Runtime"), when the program ships one;
//   3. the Evergreen runtime installed for the machine, then for the user:
//      the EdgeUpdate client key of the runtime holds its version in "pv",
//      and the library lies in that version's folder below the runtime's own
//      base folder (Program Files (x86) or Program Files for the machine,
//      the user's local application data for the user).
//
// The registry names a version, never a folder: a "pv" that is not made of
// numbers and dots counts as no registration, so no value can lead the
// launcher to load a library from anywhere else. The launcher runs with
// administrator rights, and an unelevated process of the user can write the
// user's registry and environment: an elevated run takes the user's
// registration only when the machine has none, and the variable only when
// the folder it names lies (links resolved) below a folder that only
// administrators can write (Program Files, Program Files (x86) or the
// program's own folder).
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::shell::win32 {

// One place where the runtime registers an installation.
struct RuntimeRegistration {
  HKEY root = nullptr;
  std::wstring key;  // holds "pv"
  // RRF_SUBKEY_WOW6432KEY or RRF_SUBKEY_WOW6464KEY for a view of the
  // machine's registry, 0 for the user's.
  DWORD view = 0;
  // The runtime's base folders ("...\Microsoft\EdgeWebView\Application"),
  // which hold the version folders.
  std::vector<std::filesystem::path> application_folders;
  bool per_user = false;
};

// The documented places: the machine's (its 32-bit view, where the
// runtime's updater registers it on 64-bit Windows, then its 64-bit view),
// then the user's.
std::vector<RuntimeRegistration> documented_runtime_registrations();

// A version as the runtime registers it: numbers separated by single dots
// ("120.0.2210.91").
bool is_runtime_version(std::wstring_view text);

enum class RuntimeKind {
  Evergreen,     // installed and kept up to date by its updater
  FixedVersion,  // a folder the program or the user chose
};

struct FoundRuntime {
  RuntimeKind kind = RuntimeKind::Evergreen;
  std::wstring version;  // the registered one; the library's own for a fixed version
  std::filesystem::path client_library;
};

// Whether this process runs with administrator rights (an elevated token).
bool running_elevated();

// The first registration of `places` with a version whose library is there
// (for an elevated run, the user's only when no machine one names a
// version); an error that names what is missing when none is.
Result<FoundRuntime> find_installed_runtime(const std::vector<RuntimeRegistration>& places, bool elevated);

// The whole search above; `places` are the installed runtime's.
Result<FoundRuntime> find_runtime(const std::vector<RuntimeRegistration>& places, bool elevated);

}  // namespace lk::shell::win32
