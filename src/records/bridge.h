// The records that the sign-in exchanges outside the page: the request to
// the login SDK's bridge program, its answer, and the web sign-in ticket.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/result.h"
#include "json/value.h"
#include "records/schema.h"

namespace lk::records {

// "payload" is a free value: its objects are written with their keys in
// ascending byte order at every level.
struct BridgeRequest {
  std::string action;
  json::Value payload;
};

template <>
struct Schema<BridgeRequest> {
  static constexpr std::string_view name = "BridgeRequest";
  static constexpr auto fields = std::tuple{
      field("action", &BridgeRequest::action),
      field("payload", &BridgeRequest::payload),
  };
};

struct BridgeResponse {
  bool success = false;
  json::Value data;  // kept exactly as read; null when absent
  std::optional<std::string> error;
};

template <>
struct Schema<BridgeResponse> {
  static constexpr std::string_view name = "BridgeResponse";
  static constexpr auto fields = std::tuple{
      field("success", &BridgeResponse::success),
      defaulted_field("data", &BridgeResponse::data),
      defaulted_field("error", &BridgeResponse::error),
  };
};

// The reader checks the JSON form only; the sign-in checks the values.
struct RealWebAuthTicket {
  std::uint8_t v = 0;
  std::string account_id;
  std::string token;
  std::string refresh_token;
  std::int64_t exp = 0;  // seconds since 1970-01-01 00:00:00 UTC
};

template <>
struct Schema<RealWebAuthTicket> {
  static constexpr std::string_view name = "RealWebAuthTicket";
  static constexpr auto fields = std::tuple{
      field("v", &RealWebAuthTicket::v),         field("accountId", &RealWebAuthTicket::account_id),
      field("token", &RealWebAuthTicket::token), field("refreshToken", &RealWebAuthTicket::refresh_token),
      field("exp", &RealWebAuthTicket::exp),
  };
};

// One line of compact JSON, "action" first.
std::string serialize_bridge_request(const BridgeRequest& request);
// The bridge program's whole standard output.
Result<BridgeResponse> deserialize_bridge_response(std::string_view text);
std::string bridge_response_expecting();
// The decoded bytes of a ticket.
Result<RealWebAuthTicket> deserialize_real_web_auth_ticket(std::string_view text);
std::string real_web_auth_ticket_expecting();

}  // namespace lk::records
