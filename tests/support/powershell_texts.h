// The texts a helper program's PowerShell script carries as base64
// (platform/powershell_text.h), decoded by the product's own decoder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/base64.h"

namespace lk::test {

// Every FromBase64String('...') literal of the script, decoded, in their
// order; "<not base64>" for a literal that is not, "<unterminated>" for one
// without its closing quote.
inline std::vector<std::string> powershell_texts(std::string_view script) {
  constexpr std::string_view kOpening = "FromBase64String('";
  std::vector<std::string> texts;
  for (std::size_t start; (start = script.find(kOpening)) != std::string_view::npos;) {
    script.remove_prefix(start + kOpening.size());
    const std::size_t end = script.find('\'');
    if (end == std::string_view::npos) {
      texts.emplace_back("<unterminated>");
      break;
    }
    const auto bytes = text::base64_decode(script.substr(0, end), text::Base64Alphabet::standard,
                                           text::Base64Padding::required);
    texts.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "<not base64>");
    script.remove_prefix(end);
  }
  return texts;
}

}  // namespace lk::test
