#include "shell/win32/webview2_runtime.h"

// windows.h (through the header) comes first: the other system headers build on it.
#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/win32/wide_text.h"
#include "shell/win32/com.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

namespace fs = std::filesystem;

// The EdgeUpdate client of the Evergreen WebView2 Runtime.
constexpr wchar_t k_runtime_client[] =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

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

fs::path known_system_folder(const KNOWNFOLDERID& id) {
  wchar_t* path = nullptr;
  fs::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path))) folder = path;
  ::CoTaskMemFree(path);
  return folder;
}

fs::path edge_application_folder(const fs::path& base) {
  return base.empty() ? fs::path() : base / "Microsoft" / "EdgeWebView" / "Application";
}

// The registered version, or empty when there is none (an uninstalled
// runtime leaves "0.0.0.0" or an empty value behind).
std::wstring registered_version(const RuntimeRegistration& place) {
  wchar_t version[64] = {};
  DWORD size = sizeof version;
  LSTATUS read = ::RegGetValueW(place.root, place.key.c_str(), L"pv", RRF_RT_REG_SZ | place.view, nullptr,
                                version, &size);
  if (read != ERROR_SUCCESS) return {};
  std::wstring text(version);
  return text == L"0.0.0.0" ? std::wstring() : text;
}

bool is_file(const fs::path& path) {
  std::error_code failure;
  return fs::is_regular_file(path, failure);
}

fs::path program_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return fs::path(path).parent_path();
}

// CoTaskMemAlloc'ed copy, as the options' getters hand over.
HRESULT hand_over(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  *value = copy;
  return S_OK;
}

// The options the runtime's client library expects from its loader: it
// refuses an environment whose compatible version is not given, so the
// version found is the one asked for.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring target_version) : m_target_version(std::move(target_version)) {}

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
    return hand_over(m_arguments, value);
  }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
    m_arguments = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return hand_over(m_language, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
    m_language = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return hand_over(m_target_version, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override {
    m_target_version = value != nullptr ? value : L"";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (allow == nullptr) return E_POINTER;
    *allow = m_single_sign_on;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override {
    m_single_sign_on = allow;
    return S_OK;
  }

 private:
  std::wstring m_arguments;
  std::wstring m_language;
  std::wstring m_target_version;
  BOOL m_single_sign_on = FALSE;
};

template <typename Function>
Function export_of(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

Error cannot_show(const std::string& what) {
  return Error("The launcher cannot show its window: " + what);
}

}  // namespace

std::vector<RuntimeRegistration> documented_runtime_registrations() {
  std::wstring machine_key = std::wstring(L"SOFTWARE\\") + k_runtime_client;
  std::wstring user_key = std::wstring(L"Software\\") + k_runtime_client;
  fs::path machine_folder = edge_application_folder(known_system_folder(FOLDERID_ProgramFilesX86));
  Result<fs::path> local = platform::known_folder(platform::KnownFolder::LocalAppData);
  return {
      {HKEY_LOCAL_MACHINE, machine_key, KEY_WOW64_32KEY, machine_folder},
      {HKEY_LOCAL_MACHINE, machine_key, KEY_WOW64_64KEY, machine_folder},
      {HKEY_CURRENT_USER, user_key, 0, edge_application_folder(local ? *local : fs::path())},
  };
}

Result<InstalledRuntime> find_installed_runtime(const std::vector<RuntimeRegistration>& places) {
  std::optional<fs::path> missing;
  for (const RuntimeRegistration& place : places) {
    std::wstring version = registered_version(place);
    if (version.empty() || place.application_folder.empty()) continue;
    fs::path client = place.application_folder / version / "EBWebView" / k_runtime_architecture /
                      "EmbeddedBrowserWebView.dll";
    if (is_file(client)) return InstalledRuntime{version, client};
    if (!missing) missing = client;
  }
  if (missing) {
    return Error("The Microsoft Edge WebView2 Runtime is registered, but " + utf8(*missing) +
                 " is missing. Repair or reinstall the WebView2 Runtime and start the launcher again.");
  }
  return Error(
      "The Microsoft Edge WebView2 Runtime is not installed. Install the WebView2 Runtime and start the "
      "launcher again.");
}

Result<EnvironmentSource> EnvironmentSource::load(const fs::path& loader,
                                                  std::vector<RuntimeRegistration> places) {
  EnvironmentSource source;
  fs::path beside = program_folder() / "WebView2Loader.dll";
  if (!loader.empty() || is_file(beside)) {
    source.m_path = loader.empty() ? beside : loader;
    source.m_module = ::LoadLibraryExW(source.m_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (source.m_module == nullptr) {
      return Error(cannot_show(utf8(source.m_path) + " is missing or cannot be loaded.").message(),
                   platform::last_os_error());
    }
    source.m_from_loader =
        export_of<CreateEnvironmentFunction>(source.m_module, "CreateCoreWebView2EnvironmentWithOptions");
    if (source.m_from_loader == nullptr) {
      return cannot_show(utf8(source.m_path) + " has no CreateCoreWebView2EnvironmentWithOptions.");
    }
    return source;
  }

  Result<InstalledRuntime> runtime =
      find_installed_runtime(places.empty() ? documented_runtime_registrations() : places);
  if (!runtime) return runtime.error();
  source.m_path = runtime->client_library;
  source.m_runtime_version = runtime->version;
  source.m_module = ::LoadLibraryExW(source.m_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (source.m_module == nullptr) {
    return Error(
        cannot_show("the WebView2 Runtime's " + utf8(source.m_path) + " cannot be loaded.").message(),
        platform::last_os_error());
  }
  source.m_from_runtime = export_of<CreateRuntimeEnvironmentFunction>(
      source.m_module, "CreateWebViewEnvironmentWithOptionsInternal");
  if (source.m_from_runtime == nullptr) {
    return cannot_show(
        "the WebView2 Runtime's " + utf8(source.m_path) +
        " cannot create an environment. Update the WebView2 Runtime and start the launcher again.");
  }
  return source;
}

EnvironmentSource::EnvironmentSource(EnvironmentSource&& other) noexcept
    : m_module(std::exchange(other.m_module, nullptr)),
      m_path(std::move(other.m_path)),
      m_from_loader(other.m_from_loader),
      m_from_runtime(other.m_from_runtime),
      m_runtime_version(std::move(other.m_runtime_version)) {}

EnvironmentSource& EnvironmentSource::operator=(EnvironmentSource&& other) noexcept {
  std::swap(m_module, other.m_module);
  std::swap(m_path, other.m_path);
  std::swap(m_from_loader, other.m_from_loader);
  std::swap(m_from_runtime, other.m_from_runtime);
  std::swap(m_runtime_version, other.m_runtime_version);
  return *this;
}

EnvironmentSource::~EnvironmentSource() {
  if (m_module != nullptr) ::FreeLibrary(m_module);
}

HRESULT EnvironmentSource::create(const fs::path& user_data_folder,
                                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
  if (m_from_loader != nullptr) return m_from_loader(nullptr, user_data_folder.c_str(), nullptr, handler);
  auto* options = new EnvironmentOptions(m_runtime_version);
  HRESULT started = m_from_runtime(true, k_installed_runtime, user_data_folder.c_str(), options, handler);
  options->Release();
  return started;
}

}  // namespace lk::shell::win32
