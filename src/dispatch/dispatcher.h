// The dispatcher: finds a page call's command by its name (whole, byte for
// byte), runs a synchronous body at once on the calling (main) thread and a
// task body on the worker pool, and answers the call with the body's JSON
// text or its error's top message. A name that is not in the table is not
// handled; the caller rejects it with "Command {} not found".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "dispatch/worker_pool.h"
#include "json/value.h"
#include "shell/host.h"

namespace lk {

enum class CommandKind { Synchronous, Task };

// What a body sees of one call.
struct CommandCall {
  std::string_view name;
  const json::Value& args;  // the argument object (any JSON value the page sent)
  std::string_view window;  // the calling window's label
};

// Answers the JSON text of the result, or an error.
using CommandBody = std::function<Result<std::string>(const CommandCall&)>;

struct Command {
  std::string_view name;
  CommandKind kind;
  CommandBody body;
};

class Dispatcher {
 public:
  Dispatcher(std::vector<Command> table, WorkerPool& pool);

  // False when no command has the call's name; the call is then left
  // unanswered for the caller.
  bool dispatch(shell::Invocation call) const;

  // The handler to give the host: dispatches, and rejects unknown names.
  shell::InvokeHandler invoke_handler() const;

  static std::string not_found_text(std::string_view name);

 private:
  const Command* find(std::string_view name) const;

  std::vector<Command> m_table;
  WorkerPool& m_pool;
};

}  // namespace lk
