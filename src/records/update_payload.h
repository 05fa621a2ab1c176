// What the launcher hands to its updater program on the command line (as
// base64 of this JSON text).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/result.h"
#include "records/codec.h"
#include "records/schema.h"

namespace lk::records {

// The launcher starts a copy of the updater from a private folder of the
// temp folder whose name begins so; the copies go when they are done.
inline constexpr std::string_view kUpdaterCopyFolderPrefix = "lkselfrenew-";

struct UpdatePayload {
  std::string zip;        // the launcher archive to apply
  std::string target;     // the install folder that the update overwrites
  std::uint32_t pid = 0;  // the launcher process to wait for
  std::string restart;    // the program to start at the end, inside target
  // The SHA-256 digest (hex) of the archive, which the updater checks before
  // it changes anything. Written as the key "sha256" when present; not part
  // of the four-element form, so older readers skip it as an unknown key.
  std::optional<std::string> sha256;
};

// Read with the paths expecting "path string" in their invalid-type errors.
template <>
struct Schema<UpdatePayload> {
  static constexpr std::string_view name = "UpdatePayload";
  static constexpr auto fields = std::tuple{
      field_with<PathCodec>("zip", &UpdatePayload::zip),
      field_with<PathCodec>("target", &UpdatePayload::target),
      field("pid", &UpdatePayload::pid),
      field_with<PathCodec>("restart", &UpdatePayload::restart),
  };
};

// The decoded payload text: object or array form (zip, target, pid, restart).
Result<UpdatePayload> deserialize_update_payload(std::string_view text);
// Compact, keys in ascending byte order: "pid", "restart", "sha256" (when
// the digest is present), "target", "zip".
std::string update_payload_to_json(const UpdatePayload& payload);

}  // namespace lk::records
