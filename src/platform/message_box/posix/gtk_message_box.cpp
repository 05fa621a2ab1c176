// On Linux the box is a GTK message dialog; the PowerShell script of the
// request is not used. Without a display GTK cannot start: the box is not
// shown, and its title and text go to standard error instead.
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>

#include "platform/message_box/system_message_box.h"

namespace lk::platform {

namespace {

struct GFreeDeleter {
  void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// GTK takes UTF-8 only; other bytes (a path, say) show as U+FFFD.
GText valid_utf8(const std::string& text) {
  return GText(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

GtkMessageType message_type(MessageBoxIcon icon) {
  switch (icon) {
    case MessageBoxIcon::error:
      return GTK_MESSAGE_ERROR;
    case MessageBoxIcon::question:
      return GTK_MESSAGE_QUESTION;
    case MessageBoxIcon::none:
      break;
  }
  return GTK_MESSAGE_OTHER;
}

// GTK 3 message dialogs draw no picture for their type any more; the box
// shows the icon it would have on Windows.
void show_icon(GtkWidget* dialog, MessageBoxIcon icon) {
  const char* name = nullptr;
  switch (icon) {
    case MessageBoxIcon::error:
      name = "dialog-error";
      break;
    case MessageBoxIcon::question:
      name = "dialog-question";
      break;
    case MessageBoxIcon::none:
      return;
  }
  GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
  gtk_widget_show(image);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

MessageBoxAnswer answer_of(gint response) {
  switch (response) {
    case GTK_RESPONSE_OK:
      return MessageBoxAnswer::ok;
    case GTK_RESPONSE_YES:
      return MessageBoxAnswer::yes;
    case GTK_RESPONSE_NO:
      return MessageBoxAnswer::no;
    default:
      // Closed by the window manager or with Escape.
      return MessageBoxAnswer::not_shown;
  }
}

void print_instead(const MessageBoxRequest& request) {
  const std::string message = request.title + ": " + request.text + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
}

// Lets GTK take the closed dialog off the screen before the caller goes on.
void finish_pending_events() {
  while (gtk_events_pending())
    gtk_main_iteration();
}

}  // namespace

MessageBoxAnswer show_system_message_box(const MessageBoxRequest& request) {
  if (!gtk_init_check(nullptr, nullptr)) {
    print_instead(request);
    return MessageBoxAnswer::not_shown;
  }
  const bool yes_no = request.buttons == MessageBoxButtons::yes_no;
  const GText text = valid_utf8(request.text);
  const GText title = valid_utf8(request.title);
  // The text goes in as an argument of "%s", never as the format itself.
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, message_type(request.icon),
                                             yes_no ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.get());
  gtk_window_set_title(GTK_WINDOW(dialog), title.get());
  show_icon(dialog, request.icon);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // As on Windows, the first button (OK or Yes) answers Return.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), yes_no ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  finish_pending_events();
  return answer_of(response);
}

}  // namespace lk::platform
