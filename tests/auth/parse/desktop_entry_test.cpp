// The installed desktop entry registers the launcher for exactly the link
// scheme of every mode, so a web sign-in link of any mode reaches it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "auth/parse/auth_link.h"

namespace lk {
namespace {

TEST(DesktopEntry, HandlesTheSignInSchemeOfEveryMode) {
  std::ifstream in(LK_SOURCE_DIR "/src/bin/lklauncher/com.vantor.lklauncher.desktop.in");
  ASSERT_TRUE(in);
  std::string line;
  std::string mime_types;
  while (std::getline(in, line)) {
    if (line.starts_with("MimeType=")) mime_types = line.substr(9);
  }
  std::string expected;
  for (std::string_view mode : {"live", "dev", "review"}) {
    expected += "x-scheme-handler/" + std::string(auth_uri_scheme_for_mode(mode)) + ";";
  }
  EXPECT_EQ(mime_types, expected);
}

}  // namespace
}  // namespace lk
