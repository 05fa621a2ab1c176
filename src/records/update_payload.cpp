#include "records/update_payload.h"

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "records/json_form.h"

namespace lk::records {

Result<UpdatePayload> deserialize_update_payload(std::string_view text) {
  Result<UpdatePayload> payload = from_json_text<UpdatePayload>(text);
  if (!payload) return payload;
  // The digest stands beside the four fields; a text that is not a string
  // leaves it absent, as an older writer would have.
  if (Result<json::Value> value = json::parse(text); value && value->is_object()) {
    if (const json::Value* digest = value->find("sha256"); digest && digest->is_string()) {
      payload->sha256 = *digest->as_string();
    }
  }
  return payload;
}

std::string update_payload_to_json(const UpdatePayload& payload) {
  // Built as a free object, so its members come out sorted by key.
  json::Value object;
  object["zip"] = payload.zip;
  object["target"] = payload.target;
  object["pid"] = payload.pid;
  object["restart"] = payload.restart;
  if (payload.sha256) object["sha256"] = *payload.sha256;
  return json::to_json(object);
}

}  // namespace lk::records
