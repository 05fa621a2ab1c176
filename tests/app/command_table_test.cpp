/*
 * Checks which error the launcher's commands give when no state is registered, and so whether a
 * command looks at its arguments or at the state first. Each test sends commands through a real
 * dispatcher and worker pool on a headless host, waits for the reply and compares the whole error
 * text, so a change of wording fails these tests too.
 */
#include "app/command_table.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "shell/headless/headless_host.h"

namespace lk {
namespace {

// Turns the callback reply into a return value: the reply fulfils the promise, on whichever thread
// it runs, and get() blocks until then. A command that never replied would hang the test here. The
// reply refers to the local promise, so it must not run after this function has returned.
Result<std::string> call(const Dispatcher& dispatcher, const std::string& command, const std::string& args) {
  std::promise<Result<std::string>> answer;
  std::future<Result<std::string>> future = answer.get_future();
  dispatcher.invoke_handler()({command, args, "main", shell::Reply([&answer](Result<std::string> result) {
                                 answer.set_value(std::move(result));
                               })});
  return future.get();
}

// For "get_config" the text reads: state not managed for field `state` on command `get_config`,
// followed by the hint about `.manage()`.
std::string not_managed(const std::string& command) {
  return "state not managed for field `state` on command `" + command +
         "`. You must call `.manage()` before using this command";
}

class CommandTableTest : public testing::Test {
 protected:
  // Members are built in the order they are declared and destroyed in reverse. The dispatcher is
  // built from all the others, so it has to stay last.
  shell::headless::HeadlessHost host{std::make_shared<std::istringstream>(),
                                     std::make_shared<std::ostringstream>()};
  StateRegistry registry;  // nothing registered
  GameWatchers watchers;
  WorkerPool pool{2};
  Dispatcher dispatcher{launcher_commands(host, registry, watchers), pool};
};

TEST_F(CommandTableTest, CommandsThatNeedTheStateRefuseWithoutIt) {
  const std::vector<std::string> commands{"cancel_game_operation",
                                          "consume_pending_web_auth",
                                          "get_app_mode",
                                          "get_build_identity",
                                          "get_config",
                                          "get_debug_status",
                                          "get_launcher_version",
                                          "get_operation_state",
                                          "get_session",
                                          "has_pending_web_auth",
                                          "set_config",
                                          "set_debug_enabled",
                                          "fetch_homepage_content",
                                          "check_launcher_update",
                                          "apply_launcher_update"};
  for (const std::string& command : commands) {
    // Every command gets an empty object, even set_config. The expected answer is still the state
    // error, not one about a missing key.
    Result<std::string> answer = call(dispatcher, command, "{}");
    // Stops at the first command that succeeds, before error() is read from a result that has
    // none; the streamed name tells which command it was.
    ASSERT_FALSE(answer) << command;
    EXPECT_EQ(answer.error().message(), not_managed(command));
  }
}

TEST_F(CommandTableTest, WindowControlReadsItsActionBeforeTheState) {
  // The key is misspelt on purpose: "actions" must not be taken for "action", and the missing key
  // is reported although the state is missing too.
  Result<std::string> missing = call(dispatcher, "window_control", R"({"actions":"close"})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "invalid args `action` for command `window_control`: command window_control missing required key "
            "action");
  // The key is right but holds an array, which the message calls a sequence.
  Result<std::string> wrong_type = call(dispatcher, "window_control", R"({"action":["close"]})");
  ASSERT_FALSE(wrong_type);
  EXPECT_EQ(wrong_type.error().message(),
            "invalid args `action` for command `window_control`: invalid type: sequence, expected a string");
  // With a valid action the argument check passes, and only now does the missing state show.
  Result<std::string> no_state = call(dispatcher, "window_control", R"({"action":"close"})");
  ASSERT_FALSE(no_state);
  EXPECT_EQ(no_state.error().message(), not_managed("window_control"));
}

TEST_F(CommandTableTest, ArgumentsThatAreNoObjectCountAsMissingKeys) {
  // The text is valid JSON and even contains "close", but an array has no keys, so the answer is
  // the same as for an object without "action".
  Result<std::string> answer = call(dispatcher, "window_control", "[\"close\"]");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(),
            "invalid args `action` for command `window_control`: command window_control missing required key "
            "action");
}

}  // namespace
}  // namespace lk
