/*
 * Splits a line of CSV into fields in one pass over its characters, and spots wildcards in an
 * image name.
 */
#include "process/tasklist_csv.h"

namespace lk {

std::vector<std::string> tasklist_csv_fields(std::string_view line) {
  // Starts with one empty field, so an empty line gives one field and a trailing comma adds an
  // empty last one.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        fields.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool has_tasklist_wildcard(std::string_view image_name) {
  return image_name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace lk
