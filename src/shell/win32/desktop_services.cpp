// The folder dialog and the opener of the Windows host.
// windows.h (through host_state.h) comes first: the other system headers build on it.
#include "shell/win32/host_state.h"

#include <shobjidl.h>

#include "platform/desktop.h"
#include "platform/win32/wide_text.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

using Folder = std::optional<std::string>;

// The system's folder dialog, modal to `owner`; nullopt when cancelled.
Folder run_folder_dialog(HWND owner, const std::string& title) {
  ComPtr<IFileOpenDialog> dialog;
  if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(dialog.put())))) {
    return std::nullopt;
  }
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  std::wstring wide_title = platform::win32::to_wide(title);
  dialog->SetTitle(wide_title.c_str());
  if (FAILED(dialog->Show(owner))) return std::nullopt;  // cancelled, too
  ComPtr<IShellItem> item;
  if (FAILED(dialog->GetResult(item.put())) || !item) return std::nullopt;
  LPWSTR path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) || path == nullptr) return std::nullopt;
  Folder folder = platform::win32::to_utf8(path);  // unpaired surrogates become U+FFFD
  ::CoTaskMemFree(path);
  return folder;
}

}  // namespace

std::optional<std::string> Win32Host::pick_folder(std::string_view title) {
  // On the main thread the dialog's own loop runs in place.
  Result<Folder> folder = call_on_main<Folder>(*m_impl->queue, [this, text = std::string(title)] {
    return Result<Folder>(run_folder_dialog(m_impl->window, text));
  });
  return folder ? *folder : std::nullopt;
}

Result<void> Win32Host::open_url(std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    return Error("only http and https addresses can be opened");
  }
  return call_on_main<void>(*m_impl->queue,
                            [address = std::string(url)] { return platform::open_web_address(address); });
}

Result<void> Win32Host::open_path(const std::filesystem::path& folder) {
  std::error_code failure;
  if (!std::filesystem::is_directory(folder, failure)) {
    return Error("not a folder: " + text::path_to_utf8(folder));
  }
  return call_on_main<void>(*m_impl->queue, [folder] { return platform::open_folder(folder); });
}

}  // namespace lk::shell::win32
