// Drives the test page (tests/fixtures/shell/page): the page asks for its
// next action with the command "next" and hands in the report of the last
// one with the following "next". A script is a list of steps: actions for
// the page, each with a check of its report, and steps of the test's own
// that run on the main thread between two actions. When the steps are used
// up the page is told "done" and the host exits with 0.
//
// The page's other commands: "echo" answers its arguments, "fail" rejects
// with "it failed", "later" answers from a worker thread, "drop" lets its
// Reply go unanswered, "not-json" answers text that is not JSON, "heard"
// records an event the page received.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/host.h"

namespace lk::test {

class PageScript {
 public:
  using Check = std::function<void(const std::string& report)>;
  using Continue = std::function<void()>;

  explicit PageScript(shell::Host& host) : m_host(host) {}
  ~PageScript();
  PageScript(const PageScript&) = delete;
  PageScript& operator=(const PageScript&) = delete;

  // An action for the page, as JSON text: {"do":"invoke","cmd":"echo",...}.
  PageScript& act(std::string action, Check check = {});
  // A step of the test's own; it calls the Continue it gets when it is done.
  PageScript& run(std::function<void(Continue)> step);

  shell::InvokeHandler handler();

  // The page's first report: {"summary":{...}} as the page saw itself at load.
  const std::string& first_report() const { return m_first_report; }
  // Every "heard" call's arguments: {"event":...,"payload":...}.
  const std::vector<std::string>& heard() const { return m_heard; }
  bool finished() const { return m_finished; }

 private:
  struct Step {
    std::string action;
    Check check;
    std::function<void(Continue)> own;
  };

  void on_next(const std::string& report, shell::Reply reply);
  void advance(shell::Reply reply);

  shell::Host& m_host;
  std::deque<Step> m_steps;
  Check m_pending_check;
  bool m_started = false;
  bool m_finished = false;
  std::string m_first_report;
  std::vector<std::string> m_heard;
  std::vector<std::thread> m_workers;
};

// Runs `then` on the main thread once `condition` holds, looking every 10 ms.
void when(std::function<bool()> condition, std::function<void()> then);

}  // namespace lk::test
