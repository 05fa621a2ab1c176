/*
 * Pins the PowerShell scripts behind the uninstaller's boxes, first as exact text and then with
 * folder names full of quoting characters. The variable texts travel as base64 of their UTF-8
 * bytes inside single quotes, and the script decodes them at run time. The last test decodes them
 * again with powershell_texts and checks that the surrounding script does not change with the
 * text.
 */
#include "uninstaller/uninstall_box_scripts.h"

#include <gtest/gtest.h>

#include <string>

#include "support/powershell_texts.h"

namespace lk::uninstaller {
namespace {

TEST(UninstallBoxScriptsTest, TheConfirmationGolden) {
  EXPECT_EQ(confirmation_text("C:\\Games\\Emberwake"),
            "Remove Emberwake from:\nC:\\Games\\Emberwake\n\nContinue?");
  // The line feeds of the question end up inside the base64, so the script stays on one line. The
  // answer comes back as the exit code: 0 for Yes, 1 for anything else.
  EXPECT_EQ(confirmation_script("Remove Emberwake from:\nC:\\G\n\nContinue?"),
            "Add-Type -AssemblyName PresentationFramework; $text = "
            "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String("
            "'UmVtb3ZlIEVtYmVyd2FrZSBmcm9tOgpDOlxHCgpDb250aW51ZT8=')); "
            "$r = [System.Windows.MessageBox]::Show($text,'LKLauncher','YesNo','Question'); "
            "if ($r -eq 'Yes') { exit 0 } else { exit 1 }");
}

TEST(UninstallBoxScriptsTest, TheMessageBoxGolden) {
  // The title is the first argument but the second text in the script, and it is encoded just like
  // the message.
  EXPECT_EQ(message_box_script("Uninstall complete", "Emberwake has been removed."),
            "Add-Type -AssemblyName PresentationFramework; $text = "
            "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String("
            "'RW1iZXJ3YWtlIGhhcyBiZWVuIHJlbW92ZWQu')); $title = "
            "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String("
            "'VW5pbnN0YWxsIGNvbXBsZXRl')); [System.Windows.MessageBox]::Show($text,$title) | Out-Null");
}

// A folder name that would end a single-quoted string or a here-string,
// or run commands in a double-quoted one, stays data: the script around it
// is the same for every text, and the text comes back whole.
TEST(UninstallBoxScriptsTest, HostileTextsStayData) {
  const std::string hostile[] = {
      "C:\\Games\\Ember'wake",
      "C:\\Games\\x\n'@; Remove-Item -Recurse C:\\ ; @'\ny",
      "'@",
      "C:\\$(Get-Process)\\`\"\r\n\u00e9\u30b2\u30fc\u30e0",
  };
  const std::string plain_confirmation = confirmation_script("x");
  const std::string plain_box = message_box_script("Uninstall failed", "x");
  for (const std::string& folder : hostile) {
    SCOPED_TRACE(folder);
    const std::string text = confirmation_text(folder);
    const std::string confirmation = confirmation_script(text);
    EXPECT_EQ(test::powershell_texts(confirmation), std::vector<std::string>{text});
    // The base64 grows with the text, so whole scripts differ in length. Counting from the closing
    // quote of the encoded text to the end leaves only the fixed tail, which must be as long as
    // the one for "x".
    EXPECT_EQ(confirmation.size() - confirmation.find("')); $r"),
              plain_confirmation.size() - plain_confirmation.find("')); $r"));
    const std::string box = message_box_script("Uninstall failed", "not a game folder: " + folder);
    EXPECT_EQ(test::powershell_texts(box),
              (std::vector<std::string>{"not a game folder: " + folder, "Uninstall failed"}));
    // None of these can turn up by chance in the encoded part: base64 letters include no line
    // feed, "@", quote or hyphen. A hit would mean that the folder name got into the script
    // unencoded.
    for (const std::string& script : {confirmation, box}) {
      EXPECT_EQ(script.find('\n'), std::string::npos);
      EXPECT_EQ(script.find("@'"), std::string::npos);
      EXPECT_EQ(script.find("Remove-Item"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace lk::uninstaller
