#pragma once

#include <string_view>

namespace lk::context {

// The content type of an embedded file: by its name for the text and font
// formats, else by its first bytes for images (PNG, JPEG, GIF), else
// "application/octet-stream".
std::string_view content_type_for(std::string_view path, std::string_view body);

}  // namespace lk::context
