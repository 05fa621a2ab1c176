/* The reference for the shell benchmark: a bare WebKitGTK window of the
 * launcher's size that loads the bench page from its folder. It prints
 * "painted" once the page says so, then waits for a line on standard input
 * (the benchmark reads its memory meanwhile) and quits. */
#include <stdio.h>
#include <webkit2/webkit2.h>

static void on_painted(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data) {
  (void)manager;
  (void)result;
  char line[16];
  printf("painted\n");
  fflush(stdout);
  if (fgets(line, sizeof line, stdin) == NULL) {
  }
  gtk_main_quit();
  (void)data;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: bare_webkit_window PAGE-URI\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::painted", G_CALLBACK(on_painted), NULL);
  webkit_user_content_manager_register_script_message_handler(content, "painted");
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1282, 759);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
