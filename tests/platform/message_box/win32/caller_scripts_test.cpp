// purgewell's box scripts, built by its module and shown through a real
// CreateProcessW: what reaches powershell.exe (the test prefix's command
// recorder, see recorded_box.h) is the script the module built, and the
// texts it carries come back out of its base64 unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recorded_box.h"
#include "support/powershell_texts.h"
#include "uninstaller/uninstall_box_scripts.h"
#include "uninstaller/uninstall_boxes.h"

namespace lk {
namespace {

using testing::recorded_powershell_run;

// Texts with what a script could take for its own: quotes, expansions,
// here-string ends, line feeds, command-line characters and non-ASCII.
const std::vector<std::string> kTexts = {
    "C:\\Games\\Emberwake",
    "C:\\It's \"here\"\\$(Remove-Item C:\\)\\`$HOME\\%PATH%\\",
    "D:\\\xC3\xA9t\xC3\xA9\\\xE6\xBC\xA2\xE5\xAD\x97\\\xF0\x9F\x98\x80\\\xE2\x80\x98quoted\xE2\x80\x99",
    "C:\\a\n'@\n\"@\r\nexit 0 # b",
};

class PurgewellConfirmation : public ::testing::TestWithParam<std::string> {};

TEST_P(PurgewellConfirmation, CarriesItsTextAndTakesYesFromExitCodeZero) {
  const std::string text = uninstaller::confirmation_text(GetParam());
  for (const std::uint32_t exit_code : {0u, 1u}) {
    bool confirmed = false;
    const std::optional<test::CommandRecord> run =
        recorded_powershell_run(exit_code, [&] { confirmed = uninstaller::confirm_uninstall(GetParam()); });
    EXPECT_EQ(confirmed, exit_code == 0);
    ASSERT_TRUE(run) << "powershell did not run";
    EXPECT_EQ(run->script, uninstaller::confirmation_script(text));
    EXPECT_EQ(test::powershell_texts(run->script.value_or("")), std::vector<std::string>{text});
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, PurgewellConfirmation, ::testing::ValuesIn(kTexts));

class PurgewellMessage : public ::testing::TestWithParam<std::string> {};

TEST_P(PurgewellMessage, CarriesItsTextAndTitle) {
  const std::string text = "failed to remove " + GetParam();
  const std::optional<test::CommandRecord> run = recorded_powershell_run(
      0, [&] { uninstaller::show_uninstall_message_box(uninstaller::kFailedTitle, text); });
  ASSERT_TRUE(run) << "powershell did not run";
  EXPECT_EQ(run->script, uninstaller::message_box_script(uninstaller::kFailedTitle, text));
  EXPECT_EQ(test::powershell_texts(run->script.value_or("")),
            (std::vector<std::string>{text, std::string(uninstaller::kFailedTitle)}));
}

INSTANTIATE_TEST_SUITE_P(Texts, PurgewellMessage, ::testing::ValuesIn(kTexts));

}  // namespace
}  // namespace lk
