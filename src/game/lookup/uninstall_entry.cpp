/*
 * Keeps the game's uninstall key by running reg.exe and reading the text it prints.
 * uninstall_key_paths fixes which keys are looked at and in what order, and writing, reading and
 * deleting all build on it. Read-back goes through parse_reg_query_value, which takes a listing
 * apart line by line with listed_data. Registering and deleting log their failures instead of
 * returning them, so a caller cannot tell from the call whether the registry changed.
 */
#include "game/lookup/uninstall_entry.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "debug_log/debug_log.h"
#include "platform/files.h"
#include "platform/folder_names.h"
#include "platform/program_files.h"
#include "platform/system_tools.h"
#include "platform/utc_time.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

// WOW6432Node is the part of HKLM\SOFTWARE that 64-bit Windows shows to 32-bit programs. Spelling
// it out here makes writing, reading and deleting meet at the same key.
constexpr std::string_view kUninstallRoot =
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr std::string_view kWarningEvent = "registry.legacy_game.warning";
// A REG_DWORD holds 32 bits: a larger size is written as the largest one
// rather than handed to reg.exe, which would refuse it.
constexpr std::uint64_t kMaxDword = 0xFFFFFFFFu;

// The uninstaller copied into the game folder ("uninstall.exe" on Windows),
// joined with the host's own separator.
std::string quoted_uninstaller(std::string_view folder) {
  std::string path(folder);
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) {
    path += static_cast<char>(std::filesystem::path::preferred_separator);
  }
  path += platform::program_file_name("uninstall");
  return "\"" + path + "\"";
}

// The widths pad with zeros, so month 3 is written as "03" and a four-digit year gives eight
// characters, well within the buffer.
std::string today_utc() {
  const platform::UtcDateTime now = platform::to_utc(std::chrono::system_clock::now());
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02u%02u", now.year, now.month, now.day);
  return date;
}

Result<platform::SystemToolOutput> run_reg(const std::vector<std::string>& arguments) {
  return platform::run_system_tool("reg", arguments);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Drops leading blanks, at most `most` of them; without a limit it drops them all.
std::string_view skip_blanks(std::string_view text, std::size_t most = std::string_view::npos) {
  std::size_t count = 0;
  while (count < text.size() && count < most && is_blank(text[count]))
    ++count;
  return text.substr(count);
}

// The data of a listing line "    Name    REG_TYPE    data" for the value
// name, as reg.exe printed it: every blank inside and at the end kept.
std::optional<std::string_view> listed_data(std::string_view line, std::string_view value_name) {
  line = skip_blanks(line);
  if (!line.starts_with(value_name)) return std::nullopt;
  std::string_view rest = line.substr(value_name.size());
  const std::string_view after_name = skip_blanks(rest);
  // Equal sizes mean that no blank followed the name, so a search for "DisplayName" passes over
  // "DisplayNameX". The "REG_" test passes over a longer name with a blank in it, such as
  // "DisplayName Old".
  if (after_name.size() == rest.size() || !after_name.starts_with("REG_")) return std::nullopt;
  std::size_t type_end = 0;
  while (type_end < after_name.size() && !is_blank(after_name[type_end]))
    ++type_end;
  // Blanks beyond the fourth belong to the data: six blanks and then "x" give "x" with two blanks
  // before it.
  rest = after_name.substr(type_end);
  // reg.exe puts four blanks between the type and the data.
  return skip_blanks(rest, 4);
}

// reg.exe's listing of the key; none when it cannot be listed (a key that
// does not exist among them).
std::optional<std::string> key_listing(std::string_view key) {
  Result<platform::SystemToolOutput> listing = run_reg({"query", std::string(key)});
  if (!listing || listing->exit_code != 0) return std::nullopt;
  return text::to_valid_utf8(listing->standard_output);
}

// Deletes the key; answers why it is still there, nullopt once it is gone
// or when it was never there.
std::optional<std::string> delete_key(std::string_view key) {
  Result<platform::SystemToolOutput> deleted = run_reg({"delete", std::string(key), "/f"});
  if (!deleted) return "failed to invoke reg.exe: " + deleted.error().chain();
  const std::optional<std::string> failure = platform::system_tool_failure(*deleted);
  // A failed delete is followed by a query, and a key that cannot be listed counts as gone. That
  // is how deleting a key that was never there ends without a failure.
  if (failure && !key_listing(key)) return std::nullopt;
  return failure;
}

}  // namespace

// Mode "beta" gives a key ending in "Emberwake_beta", mode "live" one ending in plain "Emberwake".
std::string uninstall_key_path(std::string_view mode) {
  std::string key(kUninstallRoot);
  key += "Emberwake";
  if (mode != "live") {
    key += '_';
    key.append(mode);
  }
  return key;
}

std::vector<std::string> uninstall_key_paths(const AppConfig& config) {
  // The list has at least this one key, and the mode's own key is at the front.
  // delete_uninstall_entries relies on both: it takes the front key without comparing folders.
  std::vector<std::string> keys{uninstall_key_path(config.mode)};
  if (config.mode != "live") keys.push_back(uninstall_key_path("live"));
  return keys;
}

std::vector<UninstallValue> uninstall_entry_values(const AppConfig& config,
                                                   const UninstallEntryInput& input) {
  // Outside live the mode is shown in capitals: "Emberwake" in mode "beta" is listed as "Emberwake
  // (BETA)", which tells it from a live entry beside it.
  const std::string display_name = config.mode == "live"
                                       ? input.display_name
                                       : input.display_name + " (" + text::unicode_upper(config.mode) + ")";
  const std::string uninstaller = quoted_uninstaller(input.install_folder);
  // read_uninstall_entry and delete_uninstall_key_naming look up "InstallLocation", and the former
  // "DisplayVersion", by these exact spellings, so a renamed value must change there too. A size
  // of 5000000000 KiB is written as 4294967295.
  return {
      {"DisplayName", "REG_SZ", display_name},
      {"DisplayVersion", "REG_SZ", input.version},
      {"InstallLocation", "REG_SZ", input.install_folder},
      {"UninstallString", "REG_SZ", uninstaller},
      {"QuietUninstallString", "REG_SZ", uninstaller + " /S"},
      {"InstallDate", "REG_SZ", input.install_date},
      {"EstimatedSize", "REG_DWORD",
       std::to_string(std::min<std::uint64_t>(input.estimated_size_kib, kMaxDword))},
  };
}

void register_uninstall_entry(const AppConfig& config, std::string_view display_name,
                              std::string_view version, std::string_view install_folder,
                              std::uint64_t estimated_size_kib) {
  const std::string key = uninstall_key_path(config.mode);
  const UninstallEntryInput input{std::string(display_name), std::string(version),
                                  std::string(install_folder), estimated_size_kib, today_utc()};
  // Each value is a reg.exe run of its own, and a failure does not stop the later ones, so an
  // entry can end up partly written. "/f" overwrites an existing value without asking, which lets
  // a repeated registration replace the old data.
  for (const UninstallValue& value : uninstall_entry_values(config, input)) {
    Result<platform::SystemToolOutput> outcome =
        run_reg({"add", key, "/v", value.name, "/t", value.type, "/d", value.data, "/f"});
    if (!outcome) {
      debug_log(config, kWarningEvent,
                "failed to invoke reg.exe for " + value.name + ": " + outcome.error().chain());
    } else if (const std::optional<std::string> failure = platform::system_tool_failure(*outcome)) {
      debug_log(config, kWarningEvent, "reg.exe failed for " + value.name + ": " + *failure);
    }
  }
}

std::optional<records::InstalledGameInfo> read_uninstall_entry(const AppConfig& config,
                                                               std::string_view game_id) {
  for (const std::string& key : uninstall_key_paths(config)) {
    Result<platform::SystemToolOutput> outcome = run_reg({"query", key});
    if (!outcome) {
      debug_log(config, kWarningEvent, "failed to query " + key + ": " + outcome.error().chain());
      continue;
    }
    if (outcome->exit_code != 0) continue;
    const std::string listing = text::to_valid_utf8(outcome->standard_output);
    std::optional<std::string> location = parse_reg_query_value(listing, "InstallLocation");
    if (!location) return std::nullopt;
    // An entry whose folder is gone from the disk is passed over, so a stale key of the mode does
    // not hide a live installation.
    if (!platform::path_exists(text::utf8_to_path(*location))) continue;
    records::InstalledGameInfo info;
    info.game_id = std::string(game_id);
    info.install_path = std::move(*location);
    // A missing or empty version does not discard the installation; it is reported as "0.0.0".
    info.installed_version = parse_reg_query_value(listing, "DisplayVersion").value_or("0.0.0");
    return info;
  }
  return std::nullopt;
}

void delete_uninstall_entries(const AppConfig& config, std::string_view install_folder) {
  const std::vector<std::string> keys = uninstall_key_paths(config);
  const auto report = [&](const std::string& key, const std::optional<std::string>& failure) {
    if (failure) debug_log(config, kWarningEvent, "failed to delete " + key + ": " + *failure);
  };
  report(keys.front(), delete_key(keys.front()));
  // Outside live, the live key may belong to another installation of the
  // game; it goes only when it names the same folder.
  for (std::size_t i = 1; i < keys.size(); ++i)
    report(keys[i], delete_uninstall_key_naming(keys[i], install_folder));
}

std::optional<std::string> delete_uninstall_key_naming(std::string_view key,
                                                       std::string_view install_folder) {
  const std::optional<std::string> listing = key_listing(key);
  if (!listing) return std::nullopt;
  const std::optional<std::string> location = parse_reg_query_value(*listing, "InstallLocation");
  // A key without an InstallLocation cannot be matched to the folder, so it stays, and that is no
  // failure.
  if (!location || !platform::names_same_folder(*location, install_folder)) return std::nullopt;
  return delete_key(key);
}

std::optional<std::string> parse_reg_query_value(std::string_view output, std::string_view value_name) {
  while (!output.empty()) {
    const std::size_t feed = output.find('\n');
    std::string_view line = output.substr(0, feed);
    // Without a further line feed the rest is the last line, and emptying `output` ends the loop.
    output = feed == std::string_view::npos ? std::string_view() : output.substr(feed + 1);
    // Lines from reg.exe end in "\r\n"; a carriage return left on would become part of the data
    // and spoil a path.
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::optional<std::string_view> data = listed_data(line, value_name);
    if (data && !data->empty()) return std::string(*data);
  }
  return std::nullopt;
}

}  // namespace lk
