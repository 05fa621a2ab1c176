/*
 * Checks a package by two independent routes, its zip structure and its digest, and keeps no state
 * between them. The structural pass walks the entries in index order and returns the first failure
 * unchanged, so later entries are then never looked at.
 */
#include "launcher_update/tasks/launcher_zip_checks.h"

#include <string>

#include "archive/entry_name.h"
#include "archive/zip_reader.h"
#include "crypto/sha256.h"
#include "text/ascii.h"
#include "text/path_text.h"

namespace lk {
namespace {

constexpr std::size_t kDigestPiece = 64 * 1024;

}  // namespace

Result<void> validate_launcher_zip(const std::filesystem::path& package) {
  Result<std::shared_ptr<const archive::ByteSource>> source = archive::open_file_source(package);
  if (!source) return source.error();
  Result<archive::ZipReader> zip = archive::ZipReader::open(std::move(*source));
  if (!zip) return Error("invalid launcher zip: " + text::path_to_utf8(package), zip.error());
  // Nothing is unpacked: the content is read only so that the reader meets damaged data, and the
  // sink accepts and drops each piece.
  const archive::ChunkSink discard = [](std::span<const std::uint8_t>) { return ok(); };
  for (std::size_t index = 0; index < zip->entry_count(); ++index) {
    if (Result<void> header = zip->check_entry(index); !header) return header;
    const std::string& name = zip->entry(index).name;
    // Tested before the component check so that ".." gets its own message; being a plain substring
    // search, it refuses "a..b" as well as "../a".
    if (name.find("..") != std::string::npos) return Error("zip path traversal detected: " + name);
    if (Result<std::vector<std::string>> safe = archive::safe_entry_components(name); !safe) {
      return safe.error();
    }
    if (Result<void> content = zip->read_entry(index, discard); !content) return content;
  }
  return ok();
}

Result<void> verify_launcher_zip_sha256(const std::filesystem::path& package, std::string_view expected) {
  Result<std::string> digest = crypto::sha256_file_hex(package, kDigestPiece);
  if (!digest) return digest.error();
  if (!equal_ignoring_ascii_case(*digest, expected))
    return Error("launcher ZIP SHA-256 mismatch: " + text::path_to_utf8(package));
  return ok();
}

}  // namespace lk
