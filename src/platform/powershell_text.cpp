#include "platform/powershell_text.h"

#include "text/base64.h"

namespace lk::platform {

std::string powershell_text_expression(std::string_view text) {
  return "[System.Text.Encoding]::UTF8.GetString([System.Convert]::FromBase64String('" +
         text::base64_encode(text, text::Base64Alphabet::standard, text::Base64Padding::required) + "'))";
}

std::string powershell_error_box_script(std::string_view title, std::string_view message) {
  return "Add-Type -AssemblyName PresentationFramework; [System.Windows.MessageBox]::Show(" +
         powershell_text_expression(message) + "," + powershell_text_expression(title) +
         ",'OK','Error') | Out-Null";
}

}  // namespace lk::platform
