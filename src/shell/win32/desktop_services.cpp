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

// Whether the folder dialog is open; main thread only. The dialog's own loop
// runs posted work too, so a second request could open another over it.
bool g_folder_dialog_open = false;

// The system's folder dialog, modal to `owner` and opened on `start_folder`
// when one is given; nullopt when cancelled.
Folder run_folder_dialog(HWND owner, const std::string& title, const std::filesystem::path& start_folder) {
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
  ComPtr<IShellItem> start;
  if (!start_folder.empty() &&
      SUCCEEDED(::SHCreateItemFromParsingName(start_folder.c_str(), nullptr, IID_IShellItem,
                                              reinterpret_cast<void**>(start.put())))) {
    dialog->SetFolder(start.get());
  }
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

std::optional<std::string> Win32Host::pick_folder(std::string_view title,
                                                  const std::filesystem::path& start_folder) {
  // On the main thread the dialog's own loop runs in place.
  Result<Folder> folder =
      call_on_main<Folder>(*m_impl->queue, [this, text = std::string(title), start_folder] {
        if (g_folder_dialog_open) return Result<Folder>(Folder());
        g_folder_dialog_open = true;
        Folder picked = run_folder_dialog(m_impl->window, text, start_folder);
        g_folder_dialog_open = false;
        return Result<Folder>(std::move(picked));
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
