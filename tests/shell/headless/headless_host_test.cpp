/*
 * Feeds scripted JSON lines to a HeadlessHost and compares what it prints, line by line, with the
 * expected text. HeadlessRun holds the input, the captured output and the host: a test builds it
 * from the input text, calls run, which blocks until the host is done, and then reads output.
 * Calls in the input come back through handle, which chooses by command name a reply or a method
 * of the host. Two commands answer from worker threads, so the tests that use them don't rely on a
 * fixed order of all lines. EndSignallingInput lets one such worker hold back its answer until the
 * host has read everything.
 */
#include "shell/headless/headless_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace lk::shell::headless {
namespace {

// Splits at line breaks and drops them: "a\nb\n" gives {"a", "b"}, with no empty entry for the
// final break. An empty line in the middle does stay as an empty string, so a stray blank line
// from the host would fail a comparison.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Input that tells when it has been read to its end.
class EndSignallingInput : public std::stringbuf {
 public:
  explicit EndSignallingInput(const std::string& text) : std::stringbuf(text, std::ios::in) {}
  // May be called only once, since a promise hands out its future a single time and throws on the
  // next request. HeadlessRun takes it while it is being built, before the host exists.
  std::shared_future<void> ended() { return m_ended.get_future().share(); }

 protected:
  int_type underflow() override {
    int_type next = std::stringbuf::underflow();
    // The stream may ask again after the end, and setting the promise a second time would throw,
    // so the flag lets only the first end-of-file through. With empty text the very first read
    // signals.
    if (traits_type::eq_int_type(next, traits_type::eof()) && !m_signalled) {
      m_signalled = true;
      m_ended.set_value();
    }
    return next;
  }

 private:
  std::promise<void> m_ended;
  bool m_signalled = false;
};

// A program around the host: the commands a test needs.
class HeadlessRun {
 public:
  // The host gets a shared_ptr that points at the stream but shares ownership of the whole Input,
  // so the buffer under the stream lives as long as the host holds on to the stream.
  explicit HeadlessRun(const std::string& input, HeadlessOptions options = {})
      : m_input(std::make_shared<Input>(input)),
        m_ended(m_input->buffer.ended()),
        m_out(std::make_shared<std::ostringstream>()),
        m_host(std::shared_ptr<std::istream>(m_input, &m_input->stream), m_out, std::move(options)) {
    m_host.set_invoke_handler([this](Invocation call) { handle(std::move(call)); });
  }
  // The workers use the host through `this` and must be over before the members are destroyed; a
  // std::thread still joinable at its destruction would also end the program. The task of
  // "after-input-ends" finishes only when the input is read to its end, so that command belongs
  // only in scripts that get there.
  ~HeadlessRun() {
    for (std::thread& worker : m_workers)
      worker.join();
  }

  int run(std::function<Result<void>(Host&)> setup = {}) { return m_host.run(std::move(setup)); }
  // Meant for after run has returned, as the host writes to the same string stream while it runs.
  std::vector<std::string> output() const { return lines_of(m_out->str()); }
  HeadlessHost& host() { return m_host; }

 private:
  void handle(Invocation call) {
    const std::string& cmd = call.command;
    // Turns the outcome of a host method into the reply: null on success, otherwise the error's
    // own message. It refers to `call` on the stack and is therefore used only before handle
    // returns; the workers take copies of the reply instead.
    auto answer = [&](Result<void> done) {
      if (done) {
        call.reply.resolve("null");
      } else {
        call.reply.reject(done.error().message());
      }
    };
    if (cmd == "echo") {
      call.reply.resolve(call.args_json);
    } else if (cmd == "fail") {
      call.reply.reject("it failed");
    } else if (cmd == "not-json") {
      call.reply.resolve("{oops");
    } else if (cmd == "record") {
      // A record answers its keys in declaration order, not sorted.
      call.reply.resolve(R"({"phase":"idle","percentage":0.0,"currentFile":null})");
    } else if (cmd == "pretty") {
      call.reply.resolve("{\n  \"b\": 1,\n  \"a\": 2\n}");
    } else if (cmd == "after-input-ends") {
      // A task still running when the input ends: the run waits for it.
      m_workers.emplace_back([reply = call.reply, ended = m_ended] {
        ended.wait();
        reply.resolve("\"late\"");
      });
    } else if (cmd == "emit") {
      m_workers.emplace_back([this, reply = call.reply, payload = call.args_json] {
        // Sending and answering happen one after the other on this worker, which is what lets the
        // test expect the event's line before the answer's.
        Result<void> sent = m_host.emit("operation-state-update", payload);
        sent ? reply.resolve("null") : reply.reject(sent.error().message());
      });
    } else if (cmd == "emit-text") {
      answer(m_host.emit("operation-error", "not json"));
    } else if (cmd == "hide") {
      answer(m_host.hide_window());
    } else if (cmd == "show") {
      answer(m_host.show_window());
    } else if (cmd == "visible") {
      call.reply.resolve(m_host.is_window_visible() ? "true" : "false");
    } else if (cmd == "minimize") {
      answer(m_host.minimize_window());
    } else if (cmd == "close") {
      answer(m_host.close_window());
    } else if (cmd == "open") {
      answer(m_host.open_url("https://example.com/a?b=\"c\""));
    } else if (cmd == "open-file") {
      answer(m_host.open_url("file:///etc/passwd"));
    } else if (cmd == "open-folder") {
      answer(m_host.open_path(m_temp.path()));
    } else if (cmd == "open-missing-folder") {
      answer(m_host.open_path(m_temp.path() / "missing"));
    } else if (cmd == "pick") {
      std::optional<std::string> folder = m_host.pick_folder("Select Install Folder", "/games/current");
      // The folder is put between quotes as it stands, so a test's folder must not need JSON
      // escaping.
      call.reply.resolve(folder ? "\"" + *folder + "\"" : "null");
    } else if (cmd == "quit") {
      // The exit is requested before the call is answered, so the test also shows that the answer
      // still goes out after the request's line.
      m_host.exit(3);
      call.reply.resolve("null");
    } else {
      call.reply.reject("unknown command " + cmd);
    }
  }

  struct Input {
    // The buffer is declared before the stream because the stream's constructor takes its address.
    explicit Input(const std::string& text) : buffer(text), stream(&buffer) {}
    EndSignallingInput buffer;
    std::istream stream;
  };

  test::TempDir m_temp;
  std::shared_ptr<Input> m_input;
  std::shared_future<void> m_ended;
  std::shared_ptr<std::ostringstream> m_out;
  HeadlessHost m_host;
  std::vector<std::thread> m_workers;
};

TEST(HeadlessHost, AnswersCallsInOrderWithValuesAndRejections) {
  HeadlessRun run(R"({"id":1,"cmd":"echo","args":{"b":[1,2.5,"x"],"a":null}})"
                  "\n"
                  R"({"id":"two","cmd":"echo"})"
                  "\n"
                  R"({"id":3,"cmd":"fail","args":{}})"
                  "\n"
                  R"({"id":4,"cmd":"not-json"})"
                  "\n"
                  R"({"id":5,"cmd":"nope"})"
                  "\n"
                  R"({"id":6,"cmd":"echo","args":"\u00e9\n"})"
                  "\n"
                  R"({"id":7,"cmd":"record"})"
                  "\n"
                  R"({"id":8,"cmd":"pretty"})"
                  "\n");
  // The rows cover how values are passed on: the id returns as the number or string it was,
  // missing args arrive as {}, and echoed args have sorted keys. The one-line answer of "record"
  // keeps its key order and its 0.0, while the answer of "pretty", which has line breaks, comes
  // out on one line with sorted keys.
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.output(),
            (std::vector<std::string>{
                R"({"id":1,"ok":true,"value":{"a":null,"b":[1,2.5,"x"]}})",
                R"({"id":"two","ok":true,"value":{}})",
                R"({"id":3,"ok":false,"error":"it failed"})",
                R"({"id":4,"ok":false,"error":"the command's answer is not JSON"})",
                R"({"id":5,"ok":false,"error":"unknown command nope"})",
                R"({"id":6,"ok":true,"value":"é\n"})",
                R"({"id":7,"ok":true,"value":{"phase":"idle","percentage":0.0,"currentFile":null}})",
                R"({"id":8,"ok":true,"value":{"a":2,"b":1}})",
            }));
}

TEST(HeadlessHost, MalformedLinesGetAnErrorLineAndTheRunGoesOn) {
  struct Row {
    const char* line;
    const char* answer;
  };
  // The id is repeated when the line parses as an object that has one, as with 5 and 6. The line
  // with id 7 gets null, because the text after the object spoils the whole line: the object fills
  // columns 1 to 21, and the "t" of "trailing" stands in column 23.
  const Row rows[] = {
      {"not json", R"({"id":null,"ok":false,"error":"malformed line: expected ident at line 1 column 2"})"},
      {"[1]", R"({"id":null,"ok":false,"error":"a line must be a JSON object"})"},
      {R"({"id":5})", R"({"id":5,"ok":false,"error":"a call needs \"cmd\", a string"})"},
      {R"({"id":6,"cmd":7})", R"({"id":6,"ok":false,"error":"a call needs \"cmd\", a string"})"},
      {R"({"id":7,"cmd":"echo"} trailing)",
       R"({"id":null,"ok":false,"error":"malformed line: trailing characters at line 1 column 23"})"},
      {R"({"tray":1})", R"({"id":null,"ok":false,"error":"\"tray\" must be a string"})"},
      {R"({"second_instance":{"args":[1],"cwd":"/"}})",
       R"({"id":null,"ok":false,"error":"\"second_instance\" needs \"args\", strings, and \"cwd\", a string"})"},
  };
  std::string input;
  std::vector<std::string> expected;
  for (const Row& row : rows) {
    input += std::string(row.line) + "\n\n";  // blank lines are skipped
    expected.emplace_back(row.answer);
  }
  input += R"({"id":8,"cmd":"echo","args":1})";  // the last line needs no line break
  expected.emplace_back(R"({"id":8,"ok":true,"value":1})");
  HeadlessRun run(input);
  // Errors in the input don't change the exit code. The seven bad lines and the good last one give
  // eight answers, the blank lines none.
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.output(), expected);
}

TEST(HeadlessHost, AtTheEndOfInputWaitsForRunningTasks) {
  HeadlessRun run(R"({"id":1,"cmd":"after-input-ends"})"
                  "\n"
                  R"({"id":2,"cmd":"echo","args":2})"
                  "\n");
  // The worker is joined only in HeadlessRun's destructor, so finding "late" in the output right
  // after this call shows that the host itself waited for the reply.
  EXPECT_EQ(run.run(), 0);
  // The task answers only once the input has been read to its end.
  std::vector<std::string> output = run.output();
  // Sorting leaves open which of the two answers came first; the texts differ first in their id,
  // so 1 sorts before 2.
  std::sort(output.begin(), output.end());
  EXPECT_EQ(output, (std::vector<std::string>{R"({"id":1,"ok":true,"value":"late"})",
                                              R"({"id":2,"ok":true,"value":2})"}));
}

TEST(HeadlessHost, EventsFromAnyThreadAreLinesAndBadPayloadsAreRefused) {
  HeadlessRun run(R"({"id":1,"cmd":"emit","args":{"phase":"downloading","percentage":12.5}})"
                  "\n"
                  R"({"id":2,"cmd":"emit-text"})"
                  "\n");
  EXPECT_EQ(run.run(), 0);
  std::vector<std::string> output = run.output();
  ASSERT_EQ(output.size(), 3U);
  // The event goes out before the answer of the task that sent it.
  auto event =
      std::find(output.begin(), output.end(),
                R"({"event":"operation-state-update","payload":{"percentage":12.5,"phase":"downloading"}})");
  auto answer = std::find(output.begin(), output.end(), R"({"id":1,"ok":true,"value":null})");
  // Both lines must be found before their positions are compared: with a missing answer, its
  // iterator would be the end and the event would count as earlier anyway.
  ASSERT_NE(event, output.end());
  ASSERT_NE(answer, output.end());
  EXPECT_LT(event, answer);
  EXPECT_NE(std::find(output.begin(), output.end(),
                      R"({"id":2,"ok":false,"error":"the event's payload is not JSON"})"),
            output.end());
}

TEST(HeadlessHost, WindowDialogAndOpenerRequestsAreLines) {
  HeadlessRun run(R"({"id":1,"cmd":"hide"})"
                  "\n"
                  R"({"id":2,"cmd":"visible"})"
                  "\n"
                  R"({"id":3,"cmd":"show"})"
                  "\n"
                  R"({"id":4,"cmd":"visible"})"
                  "\n"
                  R"({"id":5,"cmd":"minimize"})"
                  "\n"
                  R"({"id":6,"cmd":"open"})"
                  "\n"
                  R"({"id":7,"cmd":"open-file"})"
                  "\n"
                  R"({"id":8,"cmd":"open-missing-folder"})"
                  "\n"
                  R"({"id":9,"cmd":"pick"})"
                  "\n",
                  HeadlessOptions{"/games/Emberwake"});
  EXPECT_EQ(run.run([](Host& host) { return host.set_maximizable(false); }), 0);
  std::vector<std::string> output = run.output();
  // One line from the setup, nine answers and five requests (hide, show, minimize, open,
  // pick_folder) make 15. The two refused opens and the visibility queries print no request. The
  // size has to be asserted first, because output[12] is read below.
  ASSERT_EQ(output.size(), 15U);
  EXPECT_EQ(output, (std::vector<std::string>{
                        R"({"host":"set_maximizable","value":false})",
                        R"({"host":"hide"})",
                        R"({"id":1,"ok":true,"value":null})",
                        R"({"id":2,"ok":true,"value":false})",
                        R"({"host":"show"})",
                        R"({"id":3,"ok":true,"value":null})",
                        R"({"id":4,"ok":true,"value":true})",
                        R"({"host":"minimize"})",
                        R"({"id":5,"ok":true,"value":null})",
                        R"({"host":"open","target":"https://example.com/a?b=\"c\""})",
                        R"({"id":6,"ok":true,"value":null})",
                        R"({"id":7,"ok":false,"error":"only http and https addresses can be opened"})",
                        output[12],  // the missing folder's path is the temp folder's
                        R"({"host":"pick_folder","folder":"/games/current","title":"Select Install Folder"})",
                        R"({"id":9,"ok":true,"value":"/games/Emberwake"})",
                    }));
  // Above, this line was compared with itself, which can't fail, so its fixed beginning is checked
  // here.
  EXPECT_TRUE(output[12].starts_with(R"({"id":8,"ok":false,"error":"not a folder: )")) << output[12];
}

TEST(HeadlessHost, FolderDialogWithoutAnAnswerIsCancelled) {
  // Default options name no folder, so pick_folder returns nothing and the command answers null.
  // In the test above, the option's folder was the answer, not the "/games/current" passed to the
  // call.
  HeadlessRun run(R"({"id":1,"cmd":"pick"})");
  EXPECT_EQ(run.run(), 0);
  EXPECT_EQ(run.output().back(), R"({"id":1,"ok":true,"value":null})");
}

TEST(HeadlessHost, ExitOrClosingTheWindowEndsTheRunAndReadsNoFurther) {
  struct Row {
    const char* cmd;
    int code;
    const char* request;
  };
  for (const Row& row :
       {Row{"quit", 3, R"({"host":"exit","code":3})"}, Row{"close", 0, R"({"host":"close"})"}}) {
    // The command is spliced into the JSON text, giving {"id":1,"cmd":"quit"} for the first row.
    // The echo on the second line must leave no trace in the output.
    HeadlessRun run(R"({"id":1,"cmd":")" + std::string(row.cmd) + R"("})" + "\n" +
                    R"({"id":2,"cmd":"echo"})" + "\n");
    EXPECT_EQ(run.run(), row.code) << row.cmd;
    EXPECT_EQ(run.output(), (std::vector<std::string>{row.request, R"({"id":1,"ok":true,"value":null})"}));
  }
}

TEST(HeadlessHost, TrayClicksAndSecondStartsReachTheirHandlers) {
  HeadlessRun run(R"({"tray":"show"})"
                  "\n"
                  R"({"second_instance":{"args":["lklauncher","lklauncher://auth?x=1"],"cwd":"/tmp"}})"
                  "\n"
                  R"({"tray":"quit"})"
                  "\n");
  std::vector<std::string> clicked;
  std::vector<std::string> second_args;
  std::string second_cwd;
  // Set before run, since the line that triggers it is read during the run.
  run.host().set_second_instance_handler([&](std::vector<std::string> args, std::string cwd) {
    second_args = std::move(args);
    second_cwd = std::move(cwd);
  });
  int code = run.run([&](Host& host) {
    return host.create_tray({"main-tray", "LKLauncher", {{"show", "Show Launcher"}, {"quit", "Quit"}}},
                            [&](std::string_view item) {
                              // The item is a string_view, so its text is copied into a string
                              // that outlasts the callback.
                              clicked.emplace_back(item);
                              if (item == "quit") host.exit(0);
                            });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(clicked, (std::vector<std::string>{"show", "quit"}));
  EXPECT_EQ(second_args, (std::vector<std::string>{"lklauncher", "lklauncher://auth?x=1"}));
  EXPECT_EQ(second_cwd, "/tmp");
  // The "show" click and the second start print nothing themselves. The exit line shows that the
  // "quit" click ended the run, which the code 0 alone would not, as reaching the end of input
  // gives 0 too.
  EXPECT_EQ(run.output(),
            (std::vector<std::string>{
                R"({"host":"tray","id":"main-tray","items":[{"id":"show","text":"Show Launcher"},)"
                R"({"id":"quit","text":"Quit"}],"tooltip":"LKLauncher"})",
                R"({"host":"exit","code":0})"}));
}

TEST(HeadlessHost, FailedSetupEndsTheRunWithCodeOne) {
  HeadlessRun run(R"({"id":1,"cmd":"echo"})");
  // Capturing has to start before the run, because the host writes the setup's error to stderr,
  // outer message first and then its cause, and not to the output stream.
  testing::internal::CaptureStderr();
  int code = run.run([](Host&) -> Result<void> { return Error("no state", Error("disk gone")); });
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "no state: disk gone\n");
  EXPECT_EQ(code, 1);
  // The input holds a valid call, so an empty output shows that no call is answered after a failed
  // setup.
  EXPECT_TRUE(run.output().empty());
}

}  // namespace
}  // namespace lk::shell::headless
