/*
 * Matches a page call to a command in a table and runs its body on the calling thread or on the
 * pool. Both ways end in run_body, which parses the arguments and sends the reply. Queued tasks
 * point into the table and the invoke handler holds this object, so the dispatcher must outlive
 * both.
 */
#include "dispatch/dispatcher.h"

#include <exception>
#include <memory>

#include "json/reader.h"

namespace lk {
namespace {

// The edge between the page and the bodies: a stray exception from a body
// rejects its one call instead of ending the program.
void run_body(const Command& command, const shell::Invocation& call) {
  Result<json::Value> args = json::parse(call.args_json);
  // Text that does not parse gives the body a default value, not an error reply.
  const json::Value arguments = args ? std::move(*args) : json::Value();
  try {
    // The body must not keep the arguments: they live only until run_body returns.
    call.reply(command.body(CommandCall{command.name, arguments, call.window}));
  } catch (const std::exception& failure) {
    call.reply(Error(failure.what()));
  } catch (...) {
    call.reply(Error("command " + std::string(command.name) + " failed"));
  }
}

}  // namespace

Dispatcher::Dispatcher(std::vector<Command> table, WorkerPool& pool)
    : m_table(std::move(table)), m_pool(pool) {}

const Command* Dispatcher::find(std::string_view name) const {
  for (const Command& command : m_table) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

bool Dispatcher::dispatch(shell::Invocation call) const {
  const Command* command = find(call.command);
  if (command == nullptr) return false;
  if (command->kind == CommandKind::Synchronous) {
    run_body(*command, call);
  } else {
    m_pool.submit([command, call = std::move(call)] { run_body(*command, call); });
  }
  return true;
}

shell::InvokeHandler Dispatcher::invoke_handler() const {
  return [this](shell::Invocation call) {
    // Name and reply are copied first, since dispatch takes the call over even when it finds no
    // command.
    const std::string name = call.command;
    const shell::Reply reply = call.reply;
    if (!dispatch(std::move(call))) reply.reject(not_found_text(name));
  };
}

std::string Dispatcher::not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace lk
