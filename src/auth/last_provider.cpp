/*
 * Keeps a single provider name in a small JSON file. Reading treats a damaged file as no stored
 * choice, while writing reports its error to the caller.
 */
#include "auth/last_provider.h"

#include "auth/parse/auth_mode.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "platform/files.h"
#include "text/unicode_text.h"

namespace lk {

std::filesystem::path last_provider_path(const AppConfig& config) {
  return config.data_dir / "last-provider.json";
}

std::optional<records::AuthProvider> read_last_provider(const AppConfig& config) {
  const std::filesystem::path path = last_provider_path(config);
  if (!platform::path_exists(path)) return std::nullopt;
  Result<std::string> bytes = platform::read_file(path);
  // The bytes must be valid UTF-8 before the JSON parser sees them.
  if (!bytes || !text::is_valid_utf8(*bytes)) return std::nullopt;
  Result<json::Value> document = json::parse(*bytes);
  if (!document) return std::nullopt;
  const json::Value* provider = document->find("provider");
  const std::string* text = provider != nullptr ? provider->as_string() : nullptr;
  // The name goes through the tolerant parser, so a stored " Quenby " still reads as quenby.
  return text != nullptr ? parse_auth_provider(*text) : std::nullopt;
}

Result<void> write_last_provider(const AppConfig& config, records::AuthProvider provider) {
  json::Value document = json::Value::Object{};
  // The round trip relies on text_of giving a name that parse_auth_provider accepts.
  document["provider"] = records::text_of(provider);
  return platform::write_file_atomically(last_provider_path(config), json::to_json_pretty(document));
}

}  // namespace lk
