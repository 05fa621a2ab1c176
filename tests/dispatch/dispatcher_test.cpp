/*
 * Runs small command tables through a dispatcher backed by a worker pool and checks what each call
 * is answered with, on which thread, and what happens when a body fails. Calls go in either
 * through dispatch() or through the handler from invoke_handler(). A call's reply fulfils a
 * promise, so a test can block on the answer whether the body ran inside the call or on a worker.
 * The last test exercises the pool by itself. A lost answer shows up as a hang, because waiting
 * has no time limit.
 */
#include "dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lk {
namespace {

// One page call whose answer can be awaited.
struct PendingCall {
  // Must be declared before the future, whose initialiser takes it from this promise.
  std::promise<Result<std::string>> answer;
  std::future<Result<std::string>> future = answer.get_future();

  // The reply captures `this`, so the PendingCall has to stay where it is and outlive the call. It
  // must also be answered at most once, since a second set_value throws.
  shell::Invocation invocation(std::string command, std::string args = "{}") {
    return {std::move(command), std::move(args), "main",
            shell::Reply([this](Result<std::string> result) { answer.set_value(std::move(result)); })};
  }
  // Works once per call: get() moves the result out and leaves the future without a state.
  Result<std::string> wait() { return future.get(); }
};

// Holds each arriving thread until `count` threads have arrived. Not
// std::latch: the libstdc++ of mingw-w64 12 waits on it without a futex and
// can miss the last arrival's wake-up (the check and the wait are not under
// one lock), so a thread may sleep forever.
class Rendezvous {
 public:
  // Good for a single meeting of exactly `count` threads. The counter is not reset, so one more
  // arrival would take it to -1 and wait forever.
  explicit Rendezvous(int count) : m_missing(count) {}

  void arrive_and_wait() {
    std::unique_lock lock(m_mutex);
    // Counting down and testing happen under the lock the waiters use, so the last arrival cannot
    // slip between another thread's check and its sleep. With count 2 the first thread goes from 2
    // to 1 and sleeps; the second reaches 0 and wakes it.
    if (--m_missing == 0) m_all_here.notify_all();
    m_all_here.wait(lock, [this] { return m_missing == 0; });
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_all_here;
  int m_missing;
};

// Answers with the command's own name as a JSON string, which shows that the body found belongs to
// the name asked for.
CommandBody echo_body() {
  return [](const CommandCall& call) -> Result<std::string> { return "\"" + std::string(call.name) + "\""; };
}

// Names match exactly: case, blanks, prefixes and length all count. The message repeats the name
// unchanged, so the empty name gives two spaces in a row.
TEST(DispatcherTest, UnknownNamesAreRejectedWithTheFrameworkText) {
  WorkerPool pool(2);
  Dispatcher dispatcher({{"get_config", CommandKind::Synchronous, echo_body()}}, pool);
  const shell::InvokeHandler handler = dispatcher.invoke_handler();
  // The last name is built with an explicit length of 11 so that the trailing NUL stays part of
  // it; built from the literal alone it would be the valid name.
  const std::vector<std::string> names{
      "Get_config", "get_config ", " get_config",         "get_conf",
      "",           "x",           std::string(300, 'g'), std::string("get_config\0", 11)};
  for (const std::string& name : names) {
    PendingCall call;
    handler(call.invocation(name));
    Result<std::string> answer = call.wait();
    ASSERT_FALSE(answer) << name;
    EXPECT_EQ(answer.error().message(), "Command " + name + " not found");
  }
  // The same handler still serves a known name after the refusals.
  PendingCall known;
  handler(known.invocation("get_config"));
  EXPECT_EQ(known.wait().value_or("<error>"), "\"get_config\"");
}

TEST(DispatcherTest, SynchronousBodiesRunInsideTheCallOnTheCallingThread) {
  WorkerPool pool(1);
  std::thread::id ran_on;
  Dispatcher dispatcher({{"get_app_mode", CommandKind::Synchronous,
                          [&ran_on](const CommandCall&) -> Result<std::string> {
                            ran_on = std::this_thread::get_id();
                            return std::string("\"live\"");
                          }}},
                        pool);
  PendingCall call;
  ASSERT_TRUE(dispatcher.dispatch(call.invocation("get_app_mode")));
  // A zero wait only looks at the state: had the body been left to a worker, the answer could
  // still be outstanding here.
  EXPECT_EQ(call.future.wait_for(std::chrono::seconds(0)), std::future_status::ready)
      << "answered before return";
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// Both workers are needed. With one, or with calls of the same command queued behind each other,
// the first body would wait for a partner that cannot start, and the test would hang instead of
// failing.
TEST(DispatcherTest, TwoTasksOfOneCommandRunAtTheSameTime) {
  WorkerPool pool(2);
  Rendezvous both_running(2);
  Dispatcher dispatcher({{"check_game_state", CommandKind::Task,
                          [&both_running](const CommandCall&) -> Result<std::string> {
                            both_running.arrive_and_wait();  // returns only when the other task runs too
                            return std::string("\"readyToPlay\"");
                          }}},
                        pool);
  PendingCall first;
  PendingCall second;
  ASSERT_TRUE(dispatcher.dispatch(first.invocation("check_game_state")));
  ASSERT_TRUE(dispatcher.dispatch(second.invocation("check_game_state")));
  EXPECT_EQ(first.wait().value_or(""), "\"readyToPlay\"");
  EXPECT_EQ(second.wait().value_or(""), "\"readyToPlay\"");
}

TEST(DispatcherTest, BodyErrorsRejectWithTheTopMessageAlone) {
  WorkerPool pool(1);
  Dispatcher dispatcher({{"fetch_game_info", CommandKind::Task,
                          [](const CommandCall&) -> Result<std::string> {
                            // The inner error is the cause; the caller gets the outer text without
                            // it.
                            return Error("failed to fetch game info", Error("connection refused"));
                          }}},
                        pool);
  PendingCall call;
  dispatcher.invoke_handler()(call.invocation("fetch_game_info"));
  Result<std::string> answer = call.wait();
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "failed to fetch game info");
}

// An exception derived from std::exception rejects with its what() text. Anything else, here an
// int, carries no text, so the message is built from the command name.
TEST(DispatcherTest, StrayExceptionsRejectOnlyTheirCall) {
  WorkerPool pool(1);
  Dispatcher dispatcher(
      {{"fetch_game_info", CommandKind::Task,
        [](const CommandCall&) -> Result<std::string> { throw std::runtime_error("disk gone"); }},
       {"get_app_mode", CommandKind::Synchronous,
        [](const CommandCall&) -> Result<std::string> { throw 42; }}},
      pool);
  PendingCall task;
  dispatcher.dispatch(task.invocation("fetch_game_info"));
  EXPECT_EQ(task.wait().error().message(), "disk gone");
  PendingCall sync;
  dispatcher.dispatch(sync.invocation("get_app_mode"));
  EXPECT_EQ(sync.wait().error().message(), "command get_app_mode failed");
  // The pool has one worker, the one that ran the throwing body before. This third call can only
  // be answered if that thread is still taking tasks.
  PendingCall after;
  dispatcher.dispatch(after.invocation("fetch_game_info"));
  EXPECT_FALSE(after.wait()) << "the worker survived";
}

TEST(DispatcherTest, BodiesSeeTheParsedArguments) {
  WorkerPool pool(1);
  Dispatcher dispatcher({{"set_debug_enabled", CommandKind::Synchronous,
                          [](const CommandCall& call) -> Result<std::string> {
                            const json::Value* enabled = call.args.find("enabled");
                            if (enabled == nullptr || !enabled->is_bool()) return Error("no flag");
                            return std::string(*enabled->as_bool() ? "true" : "false");
                          }}},
                        pool);
  PendingCall with_extra_keys;
  dispatcher.dispatch(with_extra_keys.invocation("set_debug_enabled", R"({"x":[1],"enabled":true})"));
  EXPECT_EQ(with_extra_keys.wait().value_or(""), "true");
  // Valid JSON that is not an object must end in an error too; which error is left open.
  PendingCall not_an_object;
  dispatcher.dispatch(not_an_object.invocation("set_debug_enabled", "[true]"));
  EXPECT_FALSE(not_an_object.wait());
}

// Each of the 10 outer tasks queues an inner one before it finishes, so work remains between the
// two: 10 outer plus 10 inner increments make 20. A wait that only covered the tasks queued at its
// start could return with less.
TEST(WorkerPoolTest, WaitUntilIdleWaitsForTasksThatQueueMoreTasks) {
  WorkerPool pool(2);
  std::atomic<int> done{0};
  for (int i = 0; i < 10; ++i) {
    pool.submit([&pool, &done] {
      pool.submit([&done] { ++done; });
      ++done;
    });
  }
  pool.wait_until_idle();
  EXPECT_EQ(done.load(), 20);
}

}  // namespace
}  // namespace lk
