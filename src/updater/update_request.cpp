#include "updater/update_request.h"

#include <string>

#include "crypto/base64.h"
#include "updater/command_line.h"

namespace lk::updater {
namespace {

Result<records::UpdatePayload> payload_from_option(std::string_view text) {
  Result<std::vector<std::uint8_t>> decoded =
      crypto::base64_decode(text, crypto::Base64Alphabet::standard, crypto::Base64Padding::required);
  if (!decoded) return Error("invalid --payload encoding: " + decoded.error().message());
  const std::string json(decoded->begin(), decoded->end());
  Result<records::UpdatePayload> payload = parse_update_payload(json);
  if (!payload) return Error("invalid --payload JSON: " + payload.error().message());
  return payload;
}

Result<records::UpdatePayload> payload_from_plain_options(const std::vector<std::string>& arguments) {
  records::UpdatePayload payload;
  Result<std::string> zip = arg_value(arguments, "--zip");
  if (!zip) return zip.error();
  Result<std::string> target = arg_value(arguments, "--target");
  if (!target) return target.error();
  Result<std::uint32_t> pid = pid_option(arguments);
  if (!pid) return pid.error();
  Result<std::string> restart = arg_value(arguments, "--restart");
  if (!restart) return restart.error();
  payload.zip = std::move(*zip);
  payload.target = std::move(*target);
  payload.pid = *pid;
  payload.restart = std::move(*restart);
  return payload;
}

}  // namespace

Result<records::UpdatePayload> parse_update_payload(std::string_view decoded) {
  return records::deserialize_update_payload(decoded);
}

Result<records::UpdatePayload> read_update_request(const std::vector<std::string>& arguments) {
  if (Result<std::string> text = arg_value(arguments, "--payload")) return payload_from_option(*text);
  return payload_from_plain_options(arguments);
}

}  // namespace lk::updater
