// Prints the web-message bridge of the origin https://lklauncher.example/,
// for the test that runs it against a stand-in of window.chrome.webview.
#include <iostream>

#include "shell/page/web_message_bridge.h"

int main() {
  std::cout << lk::shell::page::web_message_bridge_script("https://lklauncher.example/");
  return 0;
}
