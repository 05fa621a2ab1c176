// The folder dialog and the opener of the GTK host.
#include <gio/gio.h>

#include <filesystem>

#include "shell/gtk/gtk_host.h"
#include "shell/gtk/host_state.h"

namespace lk::shell::gtk {
namespace {

using Folder = std::optional<std::string>;

// Modal, so the window under it takes no second press of its browse button.
GtkFileChooserNative* folder_chooser(GtkWindow* parent, const std::string& title,
                                     const std::filesystem::path& start_folder) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  if (!start_folder.empty())
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), start_folder.c_str());
  return chooser;
}

// Gives none for a response other than accept, and also when GTK has no local path for the choice.
Folder chosen_folder(GtkFileChooserNative* chooser, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
  if (path == nullptr) return std::nullopt;
  gchar* text = g_filename_display_name(path);  // invalid UTF-8 becomes U+FFFD
  Folder folder = std::string(text);
  g_free(text);
  g_free(path);
  return folder;
}

Result<void> launch_default_for(const std::string& uri) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return ok();
  Error failed("cannot open " + uri, Error(error->message));
  g_error_free(error);
  return failed;
}

}  // namespace

std::optional<std::string> GtkHost::pick_folder(std::string_view title,
                                                const std::filesystem::path& start_folder) {
  std::string text(title);
  if (m_impl->queue->on_main_thread()) {  // a nested loop runs the dialog
    if (m_impl->folder_dialog_open) return std::nullopt;
    m_impl->folder_dialog_open = true;
    GtkFileChooserNative* chooser = folder_chooser(m_impl->window, text, start_folder);
    Folder folder = chosen_folder(chooser, gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)));
    g_object_unref(chooser);
    m_impl->folder_dialog_open = false;
    return folder;
  }
  using Answer = std::function<void(Result<Folder>)>;
  Result<Folder> folder = wait_on_main<Folder>(*m_impl->queue, [this, text, start_folder](Answer answer) {
    if (m_impl->folder_dialog_open) {
      answer(Folder());
      return;
    }
    m_impl->folder_dialog_open = true;
    GtkFileChooserNative* chooser = folder_chooser(m_impl->window, text, start_folder);
    auto* pending = new Answer(std::move(answer));
    g_object_set_data_full(G_OBJECT(chooser), "lk-answer", pending,
                           [](gpointer data) { delete static_cast<Answer*>(data); });
    g_signal_connect(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
          static_cast<GtkHost::Impl*>(data)->folder_dialog_open = false;
          auto* chooser_answer = static_cast<Answer*>(g_object_get_data(G_OBJECT(dialog), "lk-answer"));
          (*chooser_answer)(chosen_folder(GTK_FILE_CHOOSER_NATIVE(dialog), response));
          g_object_unref(dialog);
        }),
        m_impl.get());
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  });
  return folder ? *folder : std::nullopt;
}

Result<void> GtkHost::open_url(std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    return Error("only http and https addresses can be opened");
  }
  return call_on_main<void>(*m_impl->queue,
                            [address = std::string(url)] { return launch_default_for(address); });
}

Result<void> GtkHost::open_path(const std::filesystem::path& folder) {
  std::error_code failure;
  // With the error_code overload a missing or unreadable folder gives false instead of an
  // exception.
  if (!std::filesystem::is_directory(folder, failure)) return Error("not a folder: " + folder.string());
  return call_on_main<void>(*m_impl->queue, [folder] {
    GFile* file = g_file_new_for_path(folder.c_str());
    gchar* uri = g_file_get_uri(file);
    Result<void> opened = launch_default_for(uri);
    g_free(uri);
    g_object_unref(file);
    return opened;
  });
}

}  // namespace lk::shell::gtk
