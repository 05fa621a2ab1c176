// One login-SDK action through the bridge program: the program is started
// once, gets one JSON request on its standard input and answers one JSON
// value on its standard output.
//
//   Result<records::BridgeResponse> answer = call_bridge(config, "login", body);
//
// Both output streams are read while the program runs (each capped), the
// request is written under the same deadline, and a program that does not
// end in time is killed and reaped. An answer with "success" false is an
// answer, not a failure.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/app_config.h"
#include "json/value.h"
#include "platform/clock.h"
#include "records/bridge.h"

namespace lk::bridge {

struct BridgeWaits {
  // The whole run: writing the request, the program's work, its output.
  std::chrono::nanoseconds timeout = std::chrono::seconds(30);
  std::chrono::nanoseconds poll_interval = std::chrono::milliseconds(100);
  // The clock the deadline is read from; the system clock when null.
  const platform::Clock* clock = nullptr;
};

// Bytes kept of each output stream; a longer answer is no valid answer.
inline constexpr std::size_t kBridgeOutputLimit = 1024 * 1024;
// Bytes of the program's error output that reach an error text or the log.
inline constexpr std::size_t kBridgeErrorTextLimit = 1024;

struct BridgeProcessOutput {
  // None when the program was ended by a signal.
  std::optional<int> exit_code;
  std::string standard_output;
  std::string standard_error;
  bool output_truncated = false;
};

// The request line: {"action":...,"payload":{"body":...,"dllPath":...,"sdkConfig":...}}.
std::string bridge_request_bytes(std::string_view action, const json::Value& body,
                                 const std::filesystem::path& dll_path, const json::Value& sdk_config);

// Runs the program with MODE set to `mode` in its environment. Fails with
// the system's text when it cannot start or refuses its input, and with
// "bridge action timed out: <action>" when it passes the deadline.
Result<BridgeProcessOutput> run_bridge_process(const std::filesystem::path& bridge, std::string_view mode,
                                               std::string request, std::string_view action,
                                               const BridgeWaits& waits);

// Turns the program's output into its answer: exit code 0 with exactly one
// BridgeResponse, else "invalid bridge response"; another exit code gives
// "bridge process failed: <error output>", the error output capped and with
// the `secrets` replaced by "***".
Result<records::BridgeResponse> bridge_answer(const AppConfig& config, std::string_view action,
                                              const BridgeProcessOutput& output,
                                              const std::vector<std::string>& secrets);

Result<records::BridgeResponse> call_bridge(const AppConfig& config, std::string_view action,
                                            const json::Value& body, const BridgeWaits& waits = {});

}  // namespace lk::bridge
