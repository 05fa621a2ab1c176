#include "uninstaller/uninstall_box_scripts.h"

#include "platform/powershell_text.h"

namespace lk::uninstaller {
namespace {

constexpr std::string_view kLoadFramework = "Add-Type -AssemblyName PresentationFramework; ";

}  // namespace

std::string confirmation_text(std::string_view folder) {
  return "Remove Emberwake from:\n" + std::string(folder) + "\n\nContinue?";
}

std::string confirmation_script(std::string_view text) {
  return std::string(kLoadFramework) + "$text = " + platform::powershell_text_expression(text) +
         "; $r = [System.Windows.MessageBox]::Show($text,'LKLauncher','YesNo','Question'); "
         "if ($r -eq 'Yes') { exit 0 } else { exit 1 }";
}

std::string message_box_script(std::string_view title, std::string_view text) {
  return std::string(kLoadFramework) + "$text = " + platform::powershell_text_expression(text) +
         "; $title = " + platform::powershell_text_expression(title) +
         "; [System.Windows.MessageBox]::Show($text,$title) | Out-Null";
}

}  // namespace lk::uninstaller
