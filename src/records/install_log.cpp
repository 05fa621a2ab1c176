#include "records/install_log.h"

#include "records/json_form.h"

namespace lk::records {

Result<InstallLog> deserialize_install_log(std::string_view text) {
  return from_json_text<InstallLog>(text);
}

std::string serialize_install_log_pretty(const InstallLog& log) {
  return to_json_pretty(log);
}

}  // namespace lk::records
