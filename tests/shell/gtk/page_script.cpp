/*
 * Answers the page's commands and works through a queue of steps, one "next" call at a time. A
 * "next" first hands its report to the pending check and only then takes a step from the queue, so
 * a check has run before the following step starts. An empty queue ends the run, so steps must be
 * queued before the page asks for them.
 */
#include "page_script.h"

#include <glib.h>

#include <memory>

namespace lk::test {

PageScript::~PageScript() {
  // A std::thread that is destroyed while still joinable ends the program.
  for (std::thread& worker : m_workers)
    worker.join();
}

PageScript& PageScript::act(std::string action, Check check) {
  m_steps.push_back({std::move(action), std::move(check), {}});
  return *this;
}

PageScript& PageScript::run(std::function<void(Continue)> step) {
  m_steps.push_back({{}, {}, std::move(step)});
  return *this;
}

shell::InvokeHandler PageScript::handler() {
  return [this](shell::Invocation call) {
    const std::string& cmd = call.command;
    if (cmd == "next") {
      on_next(call.args_json, std::move(call.reply));
    } else if (cmd == "echo") {
      call.reply.resolve(call.args_json);
    } else if (cmd == "fail") {
      call.reply.reject("it failed");
    } else if (cmd == "later") {
      m_workers.emplace_back([reply = std::move(call.reply)] { reply.resolve("\"from a worker\""); });
    } else if (cmd == "drop") {
      // The Reply goes out of scope unanswered.
    } else if (cmd == "not-json") {
      call.reply.resolve("{oops");
    } else if (cmd == "heard") {
      m_heard.push_back(call.args_json);
      call.reply.resolve("null");
    } else {
      call.reply.reject("unknown command " + cmd);
    }
  };
}

void PageScript::on_next(const std::string& report, shell::Reply reply) {
  if (!m_started) {
    m_started = true;
    m_first_report = report;
  } else if (m_pending_check) {
    Check check = std::move(m_pending_check);
    // A moved-from std::function is in an unspecified state, so it is emptied here to keep a later
    // "next" from testing true on it.
    m_pending_check = {};
    check(report);
  }
  advance(std::move(reply));
}

void PageScript::advance(shell::Reply reply) {
  if (m_steps.empty()) {
    m_finished = true;
    reply.resolve("{\"do\":\"done\"}");
    m_host.exit(0);
    return;
  }
  Step step = std::move(m_steps.front());
  m_steps.pop_front();
  if (step.own) {
    // The copied Reply keeps the page's "next" open until the step calls its Continue.
    step.own([this, reply] { advance(reply); });
    return;
  }
  m_pending_check = std::move(step.check);
  reply.resolve(std::move(step.action));
}

void when(std::function<bool()> condition, std::function<void()> then) {
  struct Wait {
    std::function<bool()> condition;
    std::function<void()> then;
  };
  // The timeout source owns the Wait: its destroy notify deletes it once the callback returns
  // G_SOURCE_REMOVE.
  auto* wait = new Wait{std::move(condition), std::move(then)};
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 10,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<Wait*>(data);
        if (!self->condition()) return G_SOURCE_CONTINUE;
        self->then();
        return G_SOURCE_REMOVE;
      },
      wait, [](gpointer data) { delete static_cast<Wait*>(data); });
}

}  // namespace lk::test
