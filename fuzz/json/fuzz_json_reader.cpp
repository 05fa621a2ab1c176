// Feeds arbitrary bytes to the text readers of the records and to the value
// parser. Beyond not crashing it checks that
//   - every text reader error carries its position,
//   - a parsed value written compact or pretty parses back to the same value,
//   - a record that reads, written again, reads back to the same text,
//   - the value reader agrees with the text reader on a text both accept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/reader.h"
#include "json/writer.h"
#include "records/bridge.h"
#include "records/file_list.h"
#include "records/game.h"
#include "records/json_form.h"
#include "records/launcher_settings.h"
#include "records/sign_in.h"

namespace {

using namespace lk;

void require(bool condition) {
  if (!condition) std::abort();
}

bool has_position(const Error& error) {
  return error.message().find(" at line ") != std::string::npos;
}

template <typename Record>
void check_text_reader(std::string_view text) {
  auto record = records::from_json_text<Record>(text);
  if (!record) {
    require(has_position(record.error()));
    return;
  }
  const std::string written = records::to_json(*record);
  auto again = records::from_json_text<Record>(written);
  require(again.has_value());
  require(records::to_json(*again) == written);
  auto pretty_again = records::from_json_text<Record>(records::to_json_pretty(*record));
  require(pretty_again.has_value());
  require(records::to_json(*pretty_again) == written);
  // Skipped strings are not checked for UTF-8, so the text may not parse.
  if (auto value = json::parse(text)) {
    auto from_value = records::from_json_value<Record>(*value);
    require(from_value.has_value());
    require(records::to_json(*from_value) == written);
  }
}

template <typename Record>
void check_value_reader(const json::Value& value) {
  auto record = records::from_json_value<Record>(value);
  if (record) require(records::from_json_text<Record>(records::to_json(*record)).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_text_reader<records::FileListManifest>(text);
  check_text_reader<records::BridgeResponse>(text);
  check_text_reader<records::LauncherConfig>(text);
  check_text_reader<records::InstalledGames>(text);

  auto value = json::parse(text);
  if (!value) {
    require(has_position(value.error()));
    return 0;
  }
  auto compact = json::parse(json::to_json(*value));
  require(compact.has_value() && *compact == *value);
  auto pretty = json::parse(json::to_json_pretty(*value));
  require(pretty.has_value() && *pretty == *value);
  check_value_reader<records::InstallGameRequest>(*value);
  check_value_reader<records::WebTokenLoginRequest>(*value);
  check_value_reader<records::LoginRequest>(*value);
  return 0;
}
