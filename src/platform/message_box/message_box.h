// A modal message box for the helper programs, which talk to the user only
// through such boxes. On Windows the box is a PowerShell script that the
// caller builds (each program quotes its texts its own way); on Linux it is
// a GTK message dialog, and without a display it is not shown (its title
// and text go to standard error instead).
//
// Development builds answer from a script when LK_MESSAGE_BOX_SCRIPT_DIR
// names a folder: every box is appended to "<dir>/boxes.jsonl" as one JSON
// line {"title","text","buttons","icon"}, and box number N (counted over
// every process that writes to the folder) takes line N of
// "<dir>/answers.txt" ("ok", "yes", "no" or "not_shown"; a missing line is
// "not_shown"). Nothing is shown on the screen then.
//
//   MessageBoxAnswer answer = show_message_box({.title = "Uninstall",
//       .text = "Remove the game?", .buttons = MessageBoxButtons::yes_no,
//       .icon = MessageBoxIcon::question, .powershell_script = script});
#pragma once

#include <string>
#include <string_view>

namespace lk::platform {

enum class MessageBoxButtons { ok, yes_no };
enum class MessageBoxIcon { none, error, question };
// not_shown: no display, the box could not be started, or it was closed
// without an answer. A confirmation counts it as No.
enum class MessageBoxAnswer { ok, yes, no, not_shown };

struct MessageBoxRequest {
  std::string title{};
  std::string text{};
  MessageBoxButtons buttons = MessageBoxButtons::ok;
  MessageBoxIcon icon = MessageBoxIcon::none;
  // The script powershell.exe runs on Windows to show this box (from the
  // System32 folder, with "-NoProfile -ExecutionPolicy Bypass
  // -EncodedCommand" and the script as base64 of UTF-16LE, CREATE_NO_WINDOW;
  // see powershell_command.h). A yes_no box is Yes when the script ends with
  // exit code 0 and No on any other code; an OK box is OK once PowerShell
  // has run. When powershell cannot be started the box is not shown. Not
  // used elsewhere.
  std::string powershell_script{};
};

// Shows the box and waits until it is answered. Call it from the program's
// main thread: on Linux the toolkit is set up there on first use.
MessageBoxAnswer show_message_box(const MessageBoxRequest& request);

#if LK_DEVELOPMENT_BUILD
// The folder that makes every box answer from its script (see above). An
// answer the box's buttons cannot give ("yes" to an OK box, "ok" to a Yes/No
// box) or an unknown word is "not_shown" too; the box is logged all the same.
inline constexpr std::string_view kMessageBoxScriptDirVariableForTesting = "LK_MESSAGE_BOX_SCRIPT_DIR";
#endif

}  // namespace lk::platform
