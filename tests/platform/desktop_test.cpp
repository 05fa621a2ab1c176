/*
 * Checks which addresses count as openable and what reaches the desktop's opener. The address
 * table tests the decision and the refusal text without opening anything. OpenerTest puts a script
 * in the opener's place and gets its arguments back through a FIFO, so a test first opens
 * something and then reads. The last test covers a system with no opener.
 */
#include "platform/desktop.h"

#include <sys/stat.h>

#include <fstream>

#include <ostream>

#include <gtest/gtest.h>

#include "scoped_environment.h"
#include "temp_folder.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

struct AddressCase {
  const char* address;
  bool openable;
};

// Names the row in test names and failure messages.
void PrintTo(const AddressCase& row, std::ostream* out) {
  *out << '"' << row.address << '"';
}

class WebAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddressTest, OnlyHttpAndHttpsAddressesAreOpened) {
  EXPECT_EQ(is_openable_web_address(GetParam().address), GetParam().openable) << GetParam().address;
  // Only refused addresses are passed on; an accepted one would start the real opener of the
  // machine running the tests.
  if (!GetParam().openable) {
    const Result<void> opened = open_web_address(GetParam().address);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "only http and https addresses can be opened");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebAddressTest,
    ::testing::Values(AddressCase{"https://emberwake.example/news?id=3", true},
                      AddressCase{"HTTP://Example.com", true}, AddressCase{"http://127.0.0.1:8080/", true},
                      AddressCase{"file:///etc/passwd", false}, AddressCase{"javascript:alert(1)", false},
                      AddressCase{"lklauncher://auth?code=1", false}, AddressCase{"/usr/bin/xterm", false},
                      AddressCase{"--help", false}, AddressCase{"https://", false},
                      AddressCase{"https:///path", false}, AddressCase{"https://a b.example", false},
                      AddressCase{"https://example.com/\nx", false}, AddressCase{"", false}));

// Puts an "xdg-open" first in PATH that writes its arguments into a FIFO,
// which the test reads: the read waits for the detached opener.
class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fifo = m_temp.path() / "arguments";
    ASSERT_EQ(::mkfifo(m_fifo.c_str(), 0600), 0);
    const fs::path opener = m_temp.path() / "xdg-open";
    // printf repeats its format for each argument, so the bars show where arguments end: one gives
    // "a|", two give "a|b|".
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << m_fifo.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    m_environment.set("PATH", m_temp.path().string() + ":" + std::getenv("PATH"));
  }

  std::string opener_arguments() const {
    std::string line;
    // Opening waits for the script to open its end, and the read ends when the script closes it.
    // Without a started opener this would wait forever, so the tests assert success first.
    std::getline(std::ifstream(m_fifo), line);
    return line;
  }

  lk::testing::TempFolder m_temp;
  // Declared after m_temp and so destroyed before it: PATH is restored before the folder goes.
  lk::testing::ScopedEnvironment m_environment;
  fs::path m_fifo;
};

TEST_F(OpenerTest, OpensAWebAddressAsOneArgument) {
  ASSERT_TRUE(open_web_address("https://emberwake.example/a?b=1&c=2"));
  // The "&" and "?" arrive intact and a single bar follows, so the address was neither split nor
  // read by a shell.
  EXPECT_EQ(opener_arguments(), "https://emberwake.example/a?b=1&c=2|");
}

TEST_F(OpenerTest, OpensAFolderByItsAbsolutePath) {
  // A leading dash could pass for an option; the absolute path starts with a slash instead.
  ASSERT_TRUE(open_folder("-relative folder"));
  EXPECT_EQ(opener_arguments(), (fs::current_path() / "-relative folder").string() + "|");
}

TEST(OpenerStartTest, AMissingOpenerGivesTheSystemText) {
  lk::testing::TempFolder empty;
  lk::testing::ScopedEnvironment environment;
  // PATH holds just an empty folder, so no xdg-open is found. The caller gets that error from
  // open_folder itself, although the opener runs detached.
  environment.set("PATH", empty.path().string());
  const Result<void> opened = open_folder("/tmp");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace lk::platform
