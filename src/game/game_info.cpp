/*
 * Downloads a small JSON document into memory, gives its older keys their newer names and hands
 * the result to the record reader. request_game_info() drives the steps: it builds the address,
 * lets fetch_document() stream the answer into a Fetched, judges the outcome from what Fetched
 * then holds, and parses the body. The key names are logged before apply_older_game_info_keys()
 * runs, so the log shows them as the server sent them; the record reader must come after it, since
 * it is given the renamed members.
 */
#include "game/game_info.h"

#include <array>
#include <chrono>
#include <utility>

#include "debug_log/debug_log.h"
#include "game/game_cdn.h"
#include "json/reader.h"

namespace lk {
namespace {

struct OlderKey {
  std::string_view current;
  std::string_view older;
  std::string_view stored_as;
};

constexpr std::array<OlderKey, 4> kOlderKeys = {{
    {"gameTitle", "game_title", "gameTitle"},
    {"executableName", "executable_name", "executableName"},
    {"zipFileName", "zip_file_name", "zipFileName"},
    {"uncompressedSizeMB", "uncompressed_size_mb", "uncompressedSizeMb"},
}};

constexpr std::chrono::seconds kGameInfoTimeout{25};
// A game information document is a few hundred bytes; the cap keeps a
// broken or hostile server from filling the memory.
constexpr std::size_t kMaxGameInfoBytes = 4u * 1024u * 1024u;

// Splits a failure in two: the log gets the prefix and the whole cause chain, while the caller
// gets a fixed text with the original error kept as its cause.
Error fail(const AppConfig& config, std::string_view log_prefix, const Error& cause, std::string_view text) {
  debug_log(config, "game.fetch_info.error", std::string(log_prefix) + cause.chain());
  return Error(std::string(text), cause);
}

// The answer's status and body; the body's own failure (after a head came)
// is kept apart from a failure to get any answer.
struct Fetched {
  std::optional<net::ResponseHead> head;
  std::string body;
  bool too_large = false;
};

Result<void> fetch_document(const GameService& service, const std::string& address, Fetched& fetched) {
  net::StreamHandlers handlers;
  handlers.on_head = [&](const net::ResponseHead& head) {
    fetched.head = head;
    // An error status stops the transfer before its body is collected. The head is stored first,
    // so the caller can still report the status.
    return head.status >= 400 ? net::Flow::Stop : net::Flow::Continue;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    // The subtraction cannot wrap, because a chunk that does not fit is refused whole and the body
    // never grows past the cap. With 4,194,000 of 4,194,304 bytes held, a chunk of 304 bytes is
    // appended and one of 305 stops the transfer.
    if (chunk.size() > kMaxGameInfoBytes - fetched.body.size()) {
      fetched.too_large = true;
      return net::Flow::Stop;
    }
    fetched.body.append(chunk);
    return net::Flow::Continue;
  };
  net::Request request;
  request.url = address;
  request.overall_timeout = kGameInfoTimeout;
  Result<net::Response> response = service.client->stream(request, handlers);
  // Tested before the response, so the size is what gets reported, whatever stream() returns after
  // a handler stopped it.
  if (fetched.too_large) {
    return Error("the game information is larger than " + std::to_string(kMaxGameInfoBytes) + " bytes");
  }
  if (!response) return response.error();
  // After a success the head is always filled, which request_game_info() needs when it
  // dereferences it.
  if (!fetched.head) fetched.head = response->head;
  return ok();
}

}  // namespace

std::string describe_json_keys(const json::Value& value) {
  const json::Value::Object* object = value.as_object();
  if (object == nullptr) return "non-object";
  std::string keys;
  for (const auto& [name, member] : *object) {
    if (!keys.empty()) keys += ',';
    keys += name;
  }
  return keys;
}

void apply_older_game_info_keys(json::Value& value) {
  json::Value::Object* object = value.as_object();
  if (object == nullptr) return;
  for (const OlderKey& key : kOlderKeys) {
    // When both spellings are present the current one wins, and the older member stays in the
    // object untouched.
    if (object->find(key.current) != object->end()) continue;
    auto older = object->find(key.older);
    if (older == object->end()) continue;
    // The value is moved out first, because erase() destroys the member and invalidates the
    // iterator.
    json::Value moved = std::move(older->second);
    object->erase(older);
    (*object)[std::string(key.stored_as)] = std::move(moved);
  }
}

Result<records::GameInfo> request_game_info(const GameService& service) {
  const AppConfig& config = service.config;
  Result<std::string> address = game_cdn_address(config, "gameinfo.json");
  if (!address) return fail(config, "send failed: ", address.error(), "failed to fetch game info");
  debug_log(config, "game.fetch_info", "url=" + *address + ", mode=" + config.mode);

  Fetched fetched;
  Result<void> answer = fetch_document(service, *address, fetched);
  if (!answer) {
    // Without a head there was no answer at all. A head below 400 means that the body broke off or
    // passed the cap. With 400 and above, control falls through to the status check, so a stopped
    // error answer is reported by its status.
    if (!fetched.head) return fail(config, "send failed: ", answer.error(), "failed to fetch game info");
    if (fetched.head->status < 400) {
      return fail(config, "json parse failed: ", answer.error(), "failed to decode game info");
    }
  }
  if (fetched.head->status >= 400) {
    return fail(config, "http status failed: ", net::status_error(*fetched.head), "game info request failed");
  }
  Result<json::Value> parsed = json::parse(fetched.body);
  if (!parsed) return fail(config, "json parse failed: ", parsed.error(), "failed to decode game info");
  debug_log(config, "game.fetch_info.response", "keys=" + describe_json_keys(*parsed));

  apply_older_game_info_keys(*parsed);
  Result<records::GameInfo> info = records::game_info_from_value(*parsed);
  if (!info) {
    debug_log(config, "game.fetch_info.error", "invalid payload: " + info.error().message());
    return info.error();
  }
  debug_log(config, "game.fetch_info.success", "title=" + info->game_title + ", version=" + info->version);
  return info;
}

}  // namespace lk
