// The game's remote description, "gameinfo.json" in the mode's folder on the
// content delivery network, read as a GameInfo. Older documents name four
// keys in snake_case; those are taken only when the current key is missing.
#pragma once

#include "base/result.h"
#include "game/game_service.h"
#include "game/lookup/game_folder.h"
#include "json/value.h"
#include "records/game.h"

namespace lk {

// Fetches and reads the document (overall time-out 25 s). The texts handed
// on: "failed to fetch game info" (no answer), "game info request failed"
// (status 400 and above), "failed to decode game info" (body or JSON), or
// the record reader's own text; each failure is logged under
// "game.fetch_info.error" with its cause.
Result<records::GameInfo> request_game_info(const GameService& service);

// The object's member names joined by "," in ascending byte order; "" for
// an empty object and "non-object" for any other value.
std::string describe_json_keys(const json::Value& value);

// Moves each older key's value to its current key when the current key is
// missing; a value that is not an object is left alone.
void apply_older_game_info_keys(json::Value& value);

}  // namespace lk
