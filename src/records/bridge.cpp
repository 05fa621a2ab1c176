/*
 * Fixes the record type for the generic JSON writing, reading and type naming, so each function
 * here is one template call whose result is handed on unchanged.
 */
#include "records/bridge.h"

#include "records/json_form.h"

namespace lk::records {

std::string serialize_bridge_request(const BridgeRequest& request) {
  return to_json(request);
}

Result<BridgeResponse> deserialize_bridge_response(std::string_view text) {
  return from_json_text<BridgeResponse>(text);
}

std::string bridge_response_expecting() {
  return type_name<BridgeResponse>();
}

Result<RealWebAuthTicket> deserialize_real_web_auth_ticket(std::string_view text) {
  return from_json_text<RealWebAuthTicket>(text);
}

std::string real_web_auth_ticket_expecting() {
  return type_name<RealWebAuthTicket>();
}

}  // namespace lk::records
