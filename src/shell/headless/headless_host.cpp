#include "shell/headless/headless_host.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>

#include "shell/headless/protocol.h"
#include "text/path_text.h"

namespace lk::shell::headless {

// Shared with the input reader and with every Reply, which may outlive a run.
struct HeadlessHost::State {
  std::shared_ptr<std::istream> in;
  std::shared_ptr<std::ostream> out;
  HeadlessOptions options;
  InvokeHandler on_invoke;
  SecondInstanceHandler on_second_instance;
  TrayMenuHandler on_tray_item;

  std::mutex mutex;  // guards everything below and the writing of `out`
  std::condition_variable wake;
  std::deque<std::function<void()>> work;
  // Empty until finish() is called; a value here ends the loop even when work is still queued.
  std::optional<int> exit_code;
  bool input_ended = false;
  bool ended = false;
  // Calls handed to the invoke handler whose answer is not yet written. It keeps run() going after
  // the input has ended.
  int unanswered = 0;
  bool window_visible = true;

  // Takes the mutex itself, so a caller must not hold it: std::mutex cannot be locked twice by one
  // thread.
  void write_line(const std::string& line) {
    std::lock_guard lock(mutex);
    *out << line << '\n';
    // Without the flush a line could sit in the buffer while the other side waits for it.
    out->flush();
  }

  // Work that comes after a run has ended is dropped: it may hold the state
  // itself and would keep it alive for ever.
  void post(std::function<void()> item) {
    std::lock_guard lock(mutex);
    if (ended) return;
    work.push_back(std::move(item));
    wake.notify_all();
  }

  // The first code wins: close_window() followed by exit(3) still ends the run with 0.
  void finish(int code) {
    std::lock_guard lock(mutex);
    if (!exit_code) exit_code = code;
    wake.notify_all();
  }
};

namespace {

using State = HeadlessHost::State;

void dispatch(const std::shared_ptr<State>& state, CallLine call) {
  if (!state->on_invoke) {
    state->write_line(answer_line(call.id, Error("the program takes no commands")));
    return;
  }
  {
    // Counted before the handler gets the call, since it may answer at once or from another
    // thread. The lock is released again first, because the answer takes the same mutex.
    std::lock_guard lock(state->mutex);
    ++state->unanswered;
  }
  // The id is copied here, before the call's other parts are moved out below. Line and count
  // change under one lock, so run() cannot see the count at 0 before the last answer is written.
  Reply reply([state, id = call.id](Result<std::string> answer) {
    std::string line = answer_line(id, answer);
    std::lock_guard lock(state->mutex);
    *state->out << line << '\n';
    state->out->flush();
    --state->unanswered;
    state->wake.notify_all();
  });
  state->on_invoke(Invocation{std::move(call.command), std::move(call.args_json), "main", std::move(reply)});
}

// Runs on the main thread as queued work. A bad line is answered with an error and the run goes
// on; a tray click or second start without a handler is passed over.
void handle_line(const std::shared_ptr<State>& state, const std::string& text) {
  std::variant<InputLine, BadLine> parsed = parse_input_line(text);
  if (auto* bad = std::get_if<BadLine>(&parsed)) {
    state->write_line(answer_line(bad->id, Error(bad->message)));
    return;
  }
  InputLine& line = std::get<InputLine>(parsed);
  if (auto* call = std::get_if<CallLine>(&line)) {
    dispatch(state, std::move(*call));
  } else if (auto* tray = std::get_if<TrayLine>(&line)) {
    if (state->on_tray_item) state->on_tray_item(tray->item_id);
  } else if (auto* start = std::get_if<SecondInstanceLine>(&line)) {
    if (state->on_second_instance) state->on_second_instance(std::move(start->args), std::move(start->cwd));
  }
}

// Reads the input on its own thread and hands each line to the main thread.
void read_input(std::shared_ptr<State> state) {
  std::string text;
  while (std::getline(*state->in, text)) {
    // Blank lines get no answer; "\r" is included so that an empty line with a Windows line end
    // counts as blank.
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    // `text` is copied because the next getline overwrites it.
    state->post([state, text] { handle_line(state, text); });
  }
  std::lock_guard lock(state->mutex);
  // Set only after the last line was posted, so run() works through the queued lines before it can
  // end for lack of input.
  state->input_ended = true;
  state->wake.notify_all();
}

}  // namespace

HeadlessHost::HeadlessHost(std::shared_ptr<std::istream> in, std::shared_ptr<std::ostream> out,
                           HeadlessOptions options)
    : m_state(std::make_shared<State>()) {
  m_state->in = std::move(in);
  m_state->out = std::move(out);
  m_state->options = std::move(options);
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::set_invoke_handler(InvokeHandler handler) {
  m_state->on_invoke = std::move(handler);
}

void HeadlessHost::set_second_instance_handler(SecondInstanceHandler handler) {
  m_state->on_second_instance = std::move(handler);
}

int HeadlessHost::run(std::function<Result<void>(Host&)> setup) {
  std::shared_ptr<State> state = m_state;
  // Setup runs before the reader starts, so no input line is handled until it has succeeded. Work
  // it posts waits in the queue for the loop.
  if (setup) {
    Result<void> ready = setup(*this);
    if (!ready) {
      std::cerr << ready.error().chain() << '\n';
      std::lock_guard lock(state->mutex);
      state->ended = true;
      state->work.clear();
      return 1;
    }
  }
  std::thread reader(read_input, state);
  std::unique_lock lock(state->mutex);
  while (true) {
    // Example: the input ends while one call is still with a worker. The queue is empty but
    // `unanswered` is 1, so the wait goes on; the answer lowers it to 0, wakes the loop, and run()
    // answers 0.
    state->wake.wait(lock, [&] {
      return !state->work.empty() || state->exit_code || (state->input_ended && state->unanswered == 0);
    });
    if (state->exit_code) break;
    if (state->work.empty()) break;  // the input has ended and every call is answered
    std::function<void()> item = std::move(state->work.front());
    state->work.pop_front();
    // The item runs unlocked, since handlers write lines, post work or call exit(), each of which
    // takes the mutex.
    lock.unlock();
    item();
    lock.lock();
  }
  int code = state->exit_code.value_or(0);
  state->ended = true;
  std::deque<std::function<void()>> dropped;
  // The leftover work is moved out and destroyed after unlocking: an item may hold a Reply, which
  // answers when dropped and then needs the mutex.
  dropped.swap(state->work);
  bool input_ended = state->input_ended;
  lock.unlock();
  dropped.clear();
  // A reader still blocked on its input keeps the shared state alive by itself.
  if (input_ended) {
    // The reader has set `input_ended` as its last act, so this join returns promptly. In the
    // other case it may sit in getline for ever, and joining would hang the program.
    reader.join();
  } else {
    reader.detach();
  }
  return code;
}

Result<void> HeadlessHost::emit(std::string_view event, std::string_view payload_json) {
  Result<std::string> line = event_line(event, payload_json);
  if (!line) return line.error();
  m_state->write_line(*line);
  return ok();
}

void HeadlessHost::post_to_main(std::function<void()> work) {
  m_state->post(std::move(work));
}

Result<void> HeadlessHost::show_window() {
  m_state->write_line(host_line("show"));
  std::lock_guard lock(m_state->mutex);
  m_state->window_visible = true;
  return ok();
}

Result<void> HeadlessHost::hide_window() {
  m_state->write_line(host_line("hide"));
  std::lock_guard lock(m_state->mutex);
  m_state->window_visible = false;
  return ok();
}

Result<void> HeadlessHost::minimize_window() {
  m_state->write_line(host_line("minimize"));
  return ok();
}

Result<void> HeadlessHost::close_window() {
  m_state->write_line(host_line("close"));
  m_state->finish(0);  // the only window is gone
  return ok();
}

bool HeadlessHost::is_window_visible() {
  std::lock_guard lock(m_state->mutex);
  return m_state->window_visible;
}

Result<void> HeadlessHost::set_maximizable(bool maximizable) {
  m_state->write_line(host_line("set_maximizable", {{"value", maximizable}}));
  return ok();
}

std::optional<std::string> HeadlessHost::pick_folder(std::string_view title,
                                                     const std::filesystem::path& start_folder) {
  m_state->write_line(
      host_line("pick_folder", {{"title", title}, {"folder", text::path_to_utf8(start_folder)}}));
  return m_state->options.pick_folder;
}

Result<void> HeadlessHost::open_url(std::string_view url) {
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    return Error("only http and https addresses can be opened");
  }
  m_state->write_line(host_line("open", {{"target", url}}));
  return ok();
}

Result<void> HeadlessHost::open_path(const std::filesystem::path& folder) {
  std::error_code failure;
  // With the error code given, a missing or unreadable path yields false instead of an exception,
  // and so the error below.
  if (!std::filesystem::is_directory(folder, failure))
    return Error("not a folder: " + text::path_to_utf8(folder));
  m_state->write_line(host_line("open", {{"target", text::path_to_utf8(folder)}}));
  return ok();
}

Result<void> HeadlessHost::create_tray(TrayIcon tray, TrayMenuHandler on_item) {
  json::Value::Array items;
  for (const TrayItem& item : tray.items)
    items.push_back(json::Value::Object{{"id", item.id}, {"text", item.text}});
  // Stored before the line goes out, so a click sent in reply to that line finds its handler.
  m_state->on_tray_item = std::move(on_item);
  m_state->write_line(
      host_line("tray", {{"id", tray.id}, {"tooltip", tray.tooltip}, {"items", std::move(items)}}));
  return ok();
}

void HeadlessHost::exit(int code) {
  // Written before finish(), so the line is out before run() can return because of this call.
  m_state->write_line(host_line("exit", {{"code", code}}));
  m_state->finish(code);
}

}  // namespace lk::shell::headless
