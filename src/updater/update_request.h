// What selfrenew is asked to do: the update payload from "--payload", or the
// same four values from the plain options.
#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/update_payload.h"

namespace lk::updater {

// The decoded payload bytes read as one JSON text, in object or array form;
// fails with the JSON reader's description.
Result<records::UpdatePayload> parse_update_payload(std::string_view decoded);

// "--payload" as canonical, padded standard base64 of the JSON payload
// ("invalid --payload encoding: ..." / "invalid --payload JSON: ..."). Only
// when "--payload" is absent or last: "--zip", "--target", "--pid" (parsed
// at once) and "--restart", in that order, each error ending the reading.
Result<records::UpdatePayload> read_update_request(const std::vector<std::string>& arguments);

}  // namespace lk::updater
