#include "records/update_payload.h"

#include "json/value.h"
#include "json/writer.h"
#include "records/json_form.h"

namespace lk::records {

Result<UpdatePayload> deserialize_update_payload(std::string_view text) {
  return from_json_text<UpdatePayload>(text);
}

std::string update_payload_to_json(const UpdatePayload& payload) {
  // Built as a free object, so its members come out sorted by key.
  json::Value object;
  object["zip"] = payload.zip;
  object["target"] = payload.target;
  object["pid"] = payload.pid;
  object["restart"] = payload.restart;
  return json::to_json(object);
}

}  // namespace lk::records
