/*
 * Carries one action to the bridge program and brings back its answer. call_bridge finds both
 * files, builds the request, runs the process and passes the output to bridge_answer, which looks
 * at the exit code before it parses anything. The secret strings of the same request body go
 * along, so that error output repeating them is masked before it reaches the log or an error.
 */
#include "auth/bridge/bridge_call.h"

#include <array>
#include <vector>

#include "auth/bridge/bridge_files.h"
#include "auth/bridge/sdk_profile.h"
#include "debug_log/debug_log.h"
#include "json/writer.h"
#include "platform/process.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk::bridge {
namespace {

namespace fs = std::filesystem;

// The body members whose values must never be repeated in a text.
constexpr std::array<std::string_view, 3> kSecretMembers = {"password", "refreshToken", "token"};

// Takes only non-empty strings. An empty one would match at every position in without_secrets, and
// its loop would insert asterisks without end.
std::vector<std::string> secrets_of(const json::Value& body) {
  std::vector<std::string> secrets;
  for (std::string_view key : kSecretMembers) {
    const json::Value* member = body.find(key);
    if (member != nullptr && member->as_string() != nullptr && !member->as_string()->empty())
      secrets.push_back(*member->as_string());
  }
  return secrets;
}

std::string without_secrets(std::string text, const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    // The search goes on behind the three asterisks just written, so a replacement is never
    // matched again, even when the secret itself is an asterisk.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
      text.replace(at, secret.size(), "***");
  }
  return text;
}

// At most kBridgeErrorTextLimit bytes, cut before a whole UTF-8 sequence.
std::string capped(std::string text) {
  if (text.size() <= kBridgeErrorTextLimit) return text;
  std::size_t end = kBridgeErrorTextLimit;
  // text[end] is the first byte to be dropped. While it is a continuation byte the cut lies inside
  // a character, so it moves back: with a three-byte character at bytes 1022 to 1024, end goes
  // from 1024 to 1022 and the whole character is dropped.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U)
    --end;
  text.resize(end);
  // The ellipsis marks the cut; its three bytes come on top of the limit.
  return text + "\xE2\x80\xA6";
}

std::string exit_status_text(const std::optional<int>& code) {
  return code ? "Some(" + std::to_string(*code) + ")" : "None";
}

}  // namespace

std::string bridge_request_bytes(std::string_view action, const json::Value& body, const fs::path& dll_path,
                                 const json::Value& sdk_config) {
  json::Value payload = json::Value::Object{};
  payload["body"] = body;
  // A path can hold bytes or units that are no valid Unicode, while JSON text must be valid UTF-8.
  payload["dllPath"] = text::to_valid_utf8(text::path_to_utf8(dll_path));
  payload["sdkConfig"] = sdk_config;
  json::Writer out;
  out.begin_object();
  out.key("action");
  out.string(action);
  out.key("payload");
  out.value(payload);
  out.end_object();
  return out.take();
}

Result<BridgeProcessOutput> run_bridge_process(const fs::path& bridge, std::string_view mode,
                                               std::string request, std::string_view action,
                                               const BridgeWaits& waits) {
  platform::ProcessOptions options{.program = bridge};
  options.environment.push_back({"MODE", std::string(mode)});
  options.creation_flags = platform::kCreateNoWindow;
  options.input = std::move(request);
  options.output = platform::OutputMode::Capture;
  options.output_limit = kBridgeOutputLimit;
  const platform::WaitLimits limits{
      .timeout = waits.timeout, .poll_interval = waits.poll_interval, .clock = waits.clock};
  // A child left behind by a failure below is killed and reaped when dropped.
  Result<platform::ProcessOutcome> outcome = platform::run_process(options, limits);
  if (!outcome) return outcome.error();
  // Checked before the timeout, so a run with both troubles is reported by its input error.
  if (outcome->input_error) return *outcome->input_error;
  if (outcome->timed_out) return Error("bridge action timed out: " + std::string(action));
  // The process layer flags a cut of either stream; only a cut answer
  // spoils the answer, and a cut stream holds exactly the limit.
  const bool answer_cut = outcome->output_truncated && outcome->standard_output.size() >= kBridgeOutputLimit;
  // The exit code is handed on unjudged; a non-zero one is still a successful run here, and
  // bridge_answer decides what it means.
  return BridgeProcessOutput{outcome->exit_code, std::move(outcome->standard_output),
                             std::move(outcome->standard_error), answer_cut};
}

Result<records::BridgeResponse> bridge_answer(const AppConfig& config, std::string_view action,
                                              const BridgeProcessOutput& output,
                                              const std::vector<std::string>& secrets) {
  // An empty optional also differs from 0, so a program without an exit code takes this branch and
  // is logged as "None".
  if (output.exit_code != 0) {
    // Masking must come before the cut: a secret lying across the limit would lose its tail, no
    // longer match and leave its beginning in the text.
    const std::string error_text =
        capped(without_secrets(text::to_valid_utf8(output.standard_error), secrets));
    debug_log(config, "auth.bridge.error",
              "action=" + std::string(action) + ", status=" + exit_status_text(output.exit_code) +
                  ", stderr=" + error_text);
    return Error("bridge process failed: " + error_text);
  }
  const std::string text = text::to_valid_utf8(output.standard_output);
  // Only the length is logged, because the answer itself can carry tokens.
  debug_log(config, "auth.bridge.response",
            "action=" + std::string(action) + ", stdout_len=" + std::to_string(text.size()));
  // A cut answer is refused before parsing, so the error names its length and not a syntax error
  // at the cut.
  if (output.output_truncated) return Error("invalid bridge response", Error("the answer is too long"));
  Result<records::BridgeResponse> answer = records::deserialize_bridge_response(text);
  if (!answer) return Error("invalid bridge response", answer.error());
  return answer;
}

Result<records::BridgeResponse> call_bridge(const AppConfig& config, std::string_view action,
                                            const json::Value& body, const BridgeWaits& waits) {
  const FileSearch search = file_search(config);
  const std::optional<fs::path> bridge = find_bridge_program(search);
  if (!bridge) return Error("VantorSDK bridge executable not found");
  const std::optional<fs::path> dll = find_sdk_dll(search);
  if (!dll) return Error("VantorSDK.dll not found");
  debug_log(config, "auth.bridge.call",
            "action=" + std::string(action) +
                ", bridge_path=" + text::to_valid_utf8(text::path_to_utf8(*bridge)) +
                ", dll_path=" + text::to_valid_utf8(text::path_to_utf8(*dll)));
  // The request names the very library path found above, so the bridge program does no search for
  // it here.
  std::string request = bridge_request_bytes(action, body, *dll, sdk_config_json(sdk_profile(config)));
  Result<BridgeProcessOutput> output =
      run_bridge_process(*bridge, config.mode, std::move(request), action, waits);
  if (!output) return Error(output.error().message());
  // The secrets come from body, which is still intact; the request text was moved into the process
  // run.
  return bridge_answer(config, action, *output, secrets_of(body));
}

}  // namespace lk::bridge
