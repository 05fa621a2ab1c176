#include "updater/update_request.h"

#include <string>

#include "text/base64.h"
#include "updater/command_line.h"

namespace lk::updater {
namespace {

Result<records::UpdatePayload> payload_from_option(std::string_view text) {
  Result<std::vector<std::uint8_t>> decoded =
      text::base64_decode(text, text::Base64Alphabet::standard, text::Base64Padding::required);
  if (!decoded) return Error("invalid --payload encoding: " + decoded.error().message());
  const std::string json(decoded->begin(), decoded->end());
  Result<records::UpdatePayload> payload = parse_update_payload(json);
  if (!payload) return Error("invalid --payload JSON: " + payload.error().message());
  return payload;
}

Result<records::UpdatePayload> payload_from_plain_options(const std::vector<std::string>& arguments) {
  Result<ArchiveOptions> options = archive_options(arguments);
  if (!options) return options.error();
  Result<std::string> restart = arg_value(arguments, "--restart");
  if (!restart) return restart.error();
  // The last member has no plain option and is left at its default.
  return records::UpdatePayload{
      std::move(options->zip), std::move(options->target), options->pid, std::move(*restart), {}};
}

}  // namespace

Result<records::UpdatePayload> parse_update_payload(std::string_view decoded) {
  return records::deserialize_update_payload(decoded);
}

Result<records::UpdatePayload> read_update_request(const std::vector<std::string>& arguments) {
  // A failed lookup is not reported; it only selects the plain options. Once a value is found the
  // choice is final, and a payload that does not decode is an error, not a reason to try the other
  // form.
  if (Result<std::string> text = arg_value(arguments, "--payload")) return payload_from_option(*text);
  return payload_from_plain_options(arguments);
}

}  // namespace lk::updater
