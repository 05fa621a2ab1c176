/*
 * Turns the homepage answer, or one sort order alone, into JSON text through the shared templates.
 */
#include "records/homepage.h"

#include "records/json_form.h"

namespace lk::records {

std::string homepage_content_to_json(const HomepageContent& content) {
  return to_json(content);
}

std::string serialize_banner_sort_order_field(std::int64_t sort_order) {
  return to_json(sort_order);
}

}  // namespace lk::records
