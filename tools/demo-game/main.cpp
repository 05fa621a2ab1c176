// The demo game: what the demo archive installs as the game's program. With
// a display it opens a small window titled "Emberwake (demo)" and runs until
// the window is closed; without one it runs until a signal ends it, so the
// launcher's process watch has something to watch either way.
//
// It prints what the launcher handed it (MODE and VANTOR_LAUNCHED_FROM_LAUNCHER)
// in the window, so a person trying the demo sees that the launcher started it.
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

std::string environment_text(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "(not set)";
}

std::string greeting() {
  return "Emberwake (demo)\n\nStarted with MODE=" + environment_text("MODE") +
         ", VANTOR_LAUNCHED_FROM_LAUNCHER=" + environment_text("VANTOR_LAUNCHED_FROM_LAUNCHER") +
         "\n\nClose this window to end the game.";
}

void run_window() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Emberwake (demo)");
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 360);
  GtkWidget* label = gtk_label_new(greeting().c_str());
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_container_add(GTK_CONTAINER(window), label);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
}

// Ends by the default action of the signal that ends it.
[[noreturn]] void wait_for_end() {
  for (;;)
    pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (gtk_init_check(&argc, &argv)) {
    run_window();
  } else {
    wait_for_end();
  }
  return 0;
}
