#include "shell/win32/webview2_runtime.h"

#include <cwchar>
#include <system_error>
#include <utility>

#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "shell/win32/com.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
  return text::path_to_utf8(path);
}

bool is_file(const fs::path& path) {
  std::error_code failure;
  return fs::is_regular_file(path, failure);
}

fs::path program_folder() {
  Result<fs::path> folder = platform::current_program_folder();
  return folder ? *folder : fs::path();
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

  Result<FoundRuntime> runtime =
      find_runtime(places.empty() ? documented_runtime_registrations() : places, running_elevated());
  if (!runtime) return runtime.error();
  source.m_path = runtime->client_library;
  source.m_runtime = std::move(*runtime);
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
      m_runtime(std::move(other.m_runtime)) {}

EnvironmentSource& EnvironmentSource::operator=(EnvironmentSource&& other) noexcept {
  std::swap(m_module, other.m_module);
  std::swap(m_path, other.m_path);
  std::swap(m_from_loader, other.m_from_loader);
  std::swap(m_from_runtime, other.m_from_runtime);
  std::swap(m_runtime, other.m_runtime);
  return *this;
}

EnvironmentSource::~EnvironmentSource() {
  if (m_module != nullptr) ::FreeLibrary(m_module);
}

HRESULT EnvironmentSource::create(const fs::path& user_data_folder,
                                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
  if (m_from_loader != nullptr) return m_from_loader(nullptr, user_data_folder.c_str(), nullptr, handler);
  auto* options = new EnvironmentOptions(m_runtime.version);
  const int kind = m_runtime.kind == RuntimeKind::Evergreen ? k_installed_runtime : k_fixed_version_runtime;
  HRESULT started = m_from_runtime(true, kind, user_data_folder.c_str(), options, handler);
  options->Release();
  return started;
}

}  // namespace lk::shell::win32
