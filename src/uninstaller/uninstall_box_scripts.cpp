/*
 * Builds each box as a single line of PowerShell that loads the framework, decodes its texts into
 * variables and passes those variables to MessageBox.Show.
 */
#include "uninstaller/uninstall_box_scripts.h"

#include "crypto/base64.h"

namespace lk::uninstaller {
namespace {

constexpr std::string_view kLoadFramework = "Add-Type -AssemblyName PresentationFramework; ";

// A PowerShell expression whose value is `text`; the base64 alphabet holds
// no quote, so the literal cannot be ended early.
std::string decoded(std::string_view text) {
  // For "Hi" the literal is 'SGk=', which FromBase64String turns back into bytes and GetString
  // into text; FromBase64String needs the standard alphabet with padding.
  return "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('" +
         crypto::base64_encode(text, crypto::Base64Alphabet::standard, crypto::Base64Padding::required) +
         "'))";
}

}  // namespace

std::string confirmation_text(std::string_view folder) {
  return "Remove Emberwake from:\n" + std::string(folder) + "\n\nContinue?";
}

std::string confirmation_script(std::string_view text) {
  return std::string(kLoadFramework) + "$text = " + decoded(text) +
         "; $r = [System.Windows.MessageBox]::Show($text,'LKLauncher','YesNo','Question'); "
         "if ($r -eq 'Yes') { exit 0 } else { exit 1 }";
}

std::string message_box_script(std::string_view title, std::string_view text) {
  // Show returns the button pressed; Out-Null keeps that from being printed.
  return std::string(kLoadFramework) + "$text = " + decoded(text) + "; $title = " + decoded(title) +
         "; [System.Windows.MessageBox]::Show($text,$title) | Out-Null";
}

}  // namespace lk::uninstaller
