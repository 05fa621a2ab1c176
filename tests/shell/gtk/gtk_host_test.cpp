// The real shell: a GTK window with the WebKit view and the test page, under
// the display the test runner provides (Xvfb), each test on its own bus.
#include "shell/gtk/gtk_host.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gtk_shell_fixture.h"
#include "page_script.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace lk::shell::gtk {
namespace {

using test::PageScript;

// status is what pclose returns, a wait status and not a bare exit code: 0 means a clean exit with
// code 0, while exit code 1 shows up as 256. It is -1 when the program could not be started.
struct ProgramRun {
  std::string output;
  int status;
};

// Runs the test app to its end in `cwd` and collects its standard output.
ProgramRun run_test_app(const std::filesystem::path& cwd, const std::string& arguments) {
  // exec replaces the shell with the app, so the status collected is the app's own. The arguments
  // go through the shell as given, so callers quote values with spaces.
  std::string command = "cd '" + cwd.string() + "' && exec '" LK_SHELL_TEST_APP "' " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  ProgramRun run{{}, -1};
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got = 0;
  // Reads until the app closes its output. The length is passed along, as the buffer has no
  // terminating zero.
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.output.append(buffer, got);
  run.status = pclose(pipe);
  return run;
}

// Takes the whole root window with ImageMagick's import and blocks until the file is written, so
// it does not belong on the thread that draws the page.
void save_screenshot(const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(LK_SOURCE_DIR) / "build/artifacts";
  std::filesystem::create_directories(folder);
  std::string command = "import -window root '" + (folder / (name + ".png")).string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The folder dialogs on screen, titled as the launcher titles them.
std::vector<GtkWindow*> open_folder_dialogs() {
  // GTK is used from the thread that runs its loop, so this is called from script steps and their
  // conditions, not from the worker threads.
  std::vector<GtkWindow*> found;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* candidate = GTK_WINDOW(item->data);
    // The visibility test leaves out a dialog that is hidden but not yet destroyed, so a closed
    // dialog is not counted as open.
    if (GTK_IS_FILE_CHOOSER_DIALOG(candidate) && gtk_widget_get_visible(GTK_WIDGET(candidate)) &&
        g_strcmp0(gtk_window_get_title(candidate), "Select Install Folder") == 0) {
      found.push_back(candidate);
    }
  }
  // The list is the caller's to free, the windows in it are not; the collected pointers stay valid
  // as long as their dialogs do.
  g_list_free(toplevels);
  return found;
}

// A colour as the page writes it, "rgb(9,13,18)": eight bits a channel.
std::string color_text(const GdkRGBA& color) {
  // GTK keeps a channel as a fraction from 0 to 1. Adding 0.5 before the cut rounds to the nearest
  // step: 13/255 times 255 may come out just under 13, and 13.49 still gives 13.
  auto channel = [](double value) { return std::to_string(static_cast<int>(value * 255 + 0.5)); };
  return "rgb(" + channel(color.red) + "," + channel(color.green) + "," + channel(color.blue) + ")";
}

std::string current_folder(GtkWindow* dialog) {
  gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
  std::string text = folder != nullptr ? folder : "<none>";
  g_free(folder);
  return text;
}

TEST_F(GtkShell, WindowAppearsCentredAtItsSizeWithoutDecorations) {
  GtkHost host(m_context, options());
  PageScript script(host);
  std::thread shooter;
  std::atomic<bool> shot{false};
  // The first step asks the page to report a painted frame, so the measurements and the screenshot
  // that follow see a drawn window.
  script.act(R"({"do":"frame"})", [](const std::string& report) { EXPECT_EQ(report, R"({"painted":true})"); })
      .run([&](PageScript::Continue next) {
        GtkWindow* main = window(host);
        EXPECT_STREQ(gtk_window_get_title(main), "LKLauncher");
        EXPECT_FALSE(gtk_window_get_decorated(main));
        EXPECT_FALSE(gtk_window_get_resizable(main));
        EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(main)));
        int x = 0, y = 0, width = 0, height = 0;
        gdk_window_get_geometry(gtk_widget_get_window(GTK_WIDGET(main)), &x, &y, &width, &height);
        EXPECT_EQ(width, 1282);
        EXPECT_EQ(height, 759);
        GdkRectangle screen;
        gdk_monitor_get_geometry(gdk_display_get_primary_monitor(gdk_display_get_default()), &screen);
        // Overwrites the x and y read with the size, which are relative to the parent window; the
        // centring check needs the position GTK reports for the toplevel.
        gtk_window_get_position(main, &x, &y);
        // Whole-number division, as for the check below: a screen of 1920 by 1080 gives x = 319
        // and y = 160.
        EXPECT_EQ(x, (screen.width - 1282) / 2);
        EXPECT_EQ(y, (screen.height - 759) / 2);
        // The capture runs beside the loop, which keeps drawing the page.
        shooter = std::thread([&] {
          save_screenshot("shell-window");
          shot = true;
        });
        // The step goes on once the capture is done, so the window cannot close while the picture
        // is being taken.
        test::when([&] { return shot.load(); }, next);
      });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  shooter.join();
  EXPECT_TRUE(script.finished());
}

TEST_F(GtkShell, PageComesFromTheAppOriginWithItsFilesAndNoInlineScript) {
  GtkHost host(m_context, options());
  PageScript script(host);
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  // The module script ran, the style sheet and the image loaded, the inline
  // script was blocked by the policy.
  EXPECT_EQ(script.first_report(),
            R"~({"summary":{"inlineRan":false,"bodyColor":"rgb(23, 16, 25)","imageWidth":32,)~"
            R"~("stored":null,"address":"lk://app/index.html"}})~");
}

TEST_F(GtkShell, InvokeResolvesWithJsonAndRejectsWithPlainStrings) {
  struct Row {
    const char* action;
    const char* report;
  };
  // Each report is the exact text the page sends back. "type" is "string" in the failures because
  // a command rejects with plain text, not an error object. A call without arguments echoes {},
  // and "drop" shows that a request released without an answer still rejects, so the page is not
  // left waiting.
  const Row rows[] = {
      {R"({"do":"invoke","cmd":"echo","args":{"a":[1,"x"],"b":null,"c":"\u00e9\""}})",
       R"({"ok":true,"value":{"a":[1,"x"],"b":null,"c":"é\""}})"},
      {R"({"do":"invoke","cmd":"echo"})", R"({"ok":true,"value":{}})"},
      {R"({"do":"invoke","cmd":"echo","args":7})", R"({"ok":true,"value":7})"},
      {R"({"do":"invoke","cmd":"fail"})", R"({"ok":false,"type":"string","error":"it failed"})"},
      {R"({"do":"invoke","cmd":"later"})", R"({"ok":true,"value":"from a worker"})"},
      {R"({"do":"invoke","cmd":"drop"})",
       R"({"ok":false,"type":"string","error":"command was dropped without an answer"})"},
      {R"({"do":"invoke","cmd":"not-json"})",
       R"({"ok":false,"type":"string","error":"the command's answer is not JSON"})"},
      {R"({"do":"invoke","cmd":"nope"})", R"({"ok":false,"type":"string","error":"unknown command nope"})"},
      {R"({"do":"open","url":"file:///etc/passwd"})",
       R"({"ok":false,"type":"string","error":"only http and https addresses can be opened"})"},
      {R"~({"do":"open","url":"javascript:alert(1)"})~",
       R"({"ok":false,"type":"string","error":"only http and https addresses can be opened"})"},
  };
  GtkHost host(m_context, options());
  PageScript script(host);
  for (const Row& row : rows) {
    // The callback runs later, inside host.run(), and holds a reference to the row; this is fine
    // because rows lives until the end of the test.
    script.act(row.action,
               [&row](const std::string& report) { EXPECT_EQ(report, row.report) << row.action; });
  }
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  EXPECT_TRUE(script.finished());
}

TEST_F(GtkShell, EventsFromAnyThreadReachListenersUntilTheyUnlisten) {
  GtkHost host(m_context, options());
  PageScript script(host);
  std::vector<std::thread> workers;
  // Builds a step that sends events from a new thread and goes on once the page has heard the
  // given number. That number is a running total for the whole script: 1 after the first step, 2
  // after the second, not two more.
  auto emit_from_worker = [&](std::vector<std::pair<std::string, std::string>> events, std::size_t heard) {
    return [&, events, heard](PageScript::Continue next) {
      // The events are copied into the thread, since the step that starts it returns before the
      // sending is over.
      workers.emplace_back([&host, events] {
        for (const auto& [name, payload] : events)
          EXPECT_TRUE(is_ok(host.emit(name, payload)));
      });
      test::when([&script, heard] { return script.heard().size() >= heard; }, next);
    };
  };
  script.act(R"({"do":"listen","event":"tick"})")
      .run(emit_from_worker({{"tick", R"({"n":1})"}}, 1))
      .act(R"({"do":"unlisten","event":"tick"})")
      .act(R"({"do":"listen","event":"tock"})")
      // Events arrive in order: once "tock" is heard, a "tick" would have been.
      .run(emit_from_worker({{"tick", R"({"n":2})"}, {"tock", R"("last")"}}, 2));
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  for (std::thread& worker : workers)
    worker.join();
  // Three events were sent and two heard: the "tick" with n = 2 went out after the page had
  // stopped listening.
  ASSERT_EQ(script.heard().size(), 2U);
  EXPECT_EQ(script.heard()[0], R"({"event":"tick","payload":{"n":1}})");
  EXPECT_EQ(script.heard()[1], R"({"event":"tock","payload":"last"})");

  // The window has gone by now, yet the answer is about the payload: it is checked before the
  // window is looked for.
  Result<void> not_json = host.emit("tick", "{oops");
  ASSERT_FALSE(not_json);
  EXPECT_EQ(not_json.error().message(), "the event's payload is not JSON");

  Result<void> after = host.emit("tick", "{}");
  ASSERT_FALSE(after);
  EXPECT_EQ(after.error().message(), "there is no window to send the event to");
}

TEST_F(GtkShell, NavigationAwayFromTheOriginIsRefused) {
  GtkHost host(m_context, options());
  PageScript script(host);
  script.act(R"({"do":"navigate","url":"https://example.invalid/elsewhere"})")
      .run([&](PageScript::Continue next) {
        // Waits until the host has counted the refusal; asking for the address sooner could pass
        // merely because the navigation had not been decided yet.
        test::when([&] { return host.refused_navigations_for_testing() >= 1; }, next);
      })
      .act(R"({"do":"summary"})", [](const std::string& report) {
        EXPECT_NE(report.find(R"("address":"lk://app/index.html")"), std::string::npos) << report;
      });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  EXPECT_TRUE(script.finished());
}

// The opener hands addresses and folders to the desktop's default
// application: here a handler of the test's own that writes down what it got.
TEST_F(GtkShell, NewWindowsAreRefusedWhateverTheirAddress) {
  GtkHost host(m_context, options());
  PageScript script(host);
  // Includes the app's own page and a blank one, as the refusal does not depend on where the new
  // window would lead.
  const std::vector<std::string> addresses{"https://example.invalid/popup", "lk://app/index.html",
                                           "about:blank"};
  for (const std::string& address : addresses) {
    // The report must show both that no window opened and that the current page stayed where it
    // was.
    script.act(R"({"do":"popup","url":")" + address + R"("})", [address](const std::string& report) {
      EXPECT_EQ(report, R"({"opened":false,"address":"lk://app/index.html"})") << address;
    });
  }
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  EXPECT_TRUE(script.finished());
}

TEST_F(GtkShell, OpenerHandsWebAddressesAndFoldersToTheDefaultApplication) {
  std::filesystem::path log = m_temp.path() / "opened.log";
  std::filesystem::path applications = m_temp.path() / "share/applications";
  std::filesystem::create_directories(applications);
  std::filesystem::create_directories(m_temp.path() / "config");
  std::filesystem::path handler = m_temp.path() / "opener.sh";
  {
    // The inner block closes all three files before the handler is used, so their text is on disk
    // and the script is no longer open for writing when it is executed.
    std::ofstream script(handler);
    // Writes its first argument as one line, so a folder name with a space stays one entry.
    // Appending keeps what an earlier call wrote.
    script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log.string() << "'\n";
    std::ofstream desktop(applications / "lk-test-opener.desktop");
    // %u hands over one address per start. The MimeType line lists the same three types that
    // mimeapps.list assigns to this handler.
    desktop << "[Desktop Entry]\nType=Application\nName=Opener\nExec=" << handler.string() << " %u\n"
            << "MimeType=x-scheme-handler/http;x-scheme-handler/https;inode/directory;\n";
    std::ofstream defaults(m_temp.path() / "config/mimeapps.list");
    defaults << "[Default Applications]\nx-scheme-handler/http=lk-test-opener.desktop\n"
             << "x-scheme-handler/https=lk-test-opener.desktop\ninode/directory=lk-test-opener.desktop\n";
  }
  // A new file is not executable, and the desktop entry starts the script directly.
  std::filesystem::permissions(handler, std::filesystem::perms::owner_all);
  // Both variables are set before the host exists and before the worker starts, so the lookup of
  // default applications finds the test's entry instead of the user's.
  setenv("XDG_DATA_HOME", (m_temp.path() / "share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (m_temp.path() / "config").c_str(), 1);

  // Reads the log afresh on each call. Before the handler has run there is no file, and the answer
  // is an empty list.
  auto opened = [&] {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  };
  std::filesystem::path folder = m_temp.path() / "game folder";
  std::filesystem::create_directories(folder);
  GtkHost host(m_context, options());
  PageScript script(host);
  std::thread worker;
  script
      .act(R"({"do":"open","url":"https://example.com/news?id=1&x=%20"})",
           [](const std::string& report) { EXPECT_EQ(report, R"({"ok":true,"value":null})"); })
      .run([&](PageScript::Continue next) {
        // Opening is also asked for away from the main thread, while the loop keeps running. The
        // two refused requests, a file address and a missing folder, must add nothing to the log.
        worker = std::thread([&] {
          EXPECT_TRUE(is_ok(host.open_path(folder)));
          Result<void> file = host.open_url("file:///etc/passwd");
          ASSERT_FALSE(file);
          EXPECT_EQ(file.error().message(), "only http and https addresses can be opened");
          EXPECT_FALSE(host.open_path(m_temp.path() / "missing"));
        });
        // The handler is a separate process that may still be starting when the open call returns,
        // so the log is polled until both lines are there.
        test::when([&] { return opened().size() >= 2; }, next);
      });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  worker.join();
  std::vector<std::string> lines = opened();
  // The two handler processes may write in either order. Sorted, the folder comes first, as "/"
  // sorts before "h".
  std::sort(lines.begin(), lines.end());
  // A local folder reaches the application as its path.
  EXPECT_EQ(lines, (std::vector<std::string>{folder.string(), "https://example.com/news?id=1&x=%20"}));
}

// The folder dialog, answered the way a user would: a folder picked, then
// the dialog cancelled. A worker waits for each answer, as a command does.
TEST_F(GtkShell, FolderDialogAnswersThePickedFolderOrNothing) {
  std::filesystem::path chosen = m_temp.path() / "Games";
  std::filesystem::create_directories(chosen);
  GtkHost host(m_context, options());
  PageScript script(host);
  std::thread worker;
  // Written by the worker and read after the join. While the loop runs, the steps look at the
  // atomic counter instead.
  std::vector<std::optional<std::string>> answers;
  std::atomic<int> answered{0};

  auto open_dialog = [] { return open_folder_dialogs().empty() ? nullptr : open_folder_dialogs().back(); };
  // Waits for a dialog, lets the given function play the user, then waits for the worker to have
  // its answer. The count is a total: 1 after the first dialog, 2 after the second.
  auto answer_dialog = [&](std::function<void(GtkWindow*)> user, PageScript::Continue next, int count) {
    test::when([&] { return open_dialog() != nullptr; },
               [&, user, next, count] {
                 user(open_dialog());
                 test::when([&, count] { return answered.load() >= count; }, next);
               });
  };
  script
      .run([&](PageScript::Continue next) {
        // pick_folder blocks until the dialog is answered, and answering takes a running loop, so
        // the call must not sit on the loop's own thread. The worker asks twice, and the second
        // dialog is left for the next step.
        worker = std::thread([&] {
          for (int i = 0; i < 2; ++i) {
            answers.push_back(host.pick_folder("Select Install Folder", {}));
            // Raised after the answer is stored, so a step that sees the count knows the call has
            // returned.
            ++answered;
          }
        });
        answer_dialog(
            [&](GtkWindow* dialog) {
              // The chooser loads folders in the background: accept once it shows the pick.
              gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dialog), chosen.c_str());
              test::when(
                  [&, dialog] {
                    // Null while nothing is selected, and otherwise a new string, so it is
                    // compared first and then freed; g_free accepts null.
                    gchar* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
                    bool ready = selected != nullptr && chosen == selected;
                    g_free(selected);
                    return ready;
                  },
                  [dialog] { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT); });
            },
            next, 1);
      })
      .run([&](PageScript::Continue next) {
        answer_dialog([](GtkWindow* dialog) { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); },
                      next, 2);
      });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  worker.join();
  ASSERT_EQ(answers.size(), 2U);
  EXPECT_EQ(answers[0], std::optional<std::string>(chosen.string()));
  EXPECT_EQ(answers[1], std::nullopt);
}

TEST_F(GtkShell, FolderDialogOpensOnTheStartFolderAndOnlyOneAtATime) {
  const std::filesystem::path start = m_temp.path() / "Games" / "Current";
  std::filesystem::create_directories(start);
  GtkHost host(m_context, options());
  PageScript script(host);
  std::thread first;
  std::thread second;
  // A marker unlike any real answer. "No folder" is nullopt, so starting from nullopt would hide a
  // call that never came back.
  std::optional<std::string> first_answer = "<not answered>";
  std::atomic<bool> first_answered{false};
  std::atomic<bool> second_answered{false};
  std::optional<std::string> second_answer = "<not answered>";
  auto cancel = [](GtkWindow* dialog) { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL); };
  script
      .run([&](PageScript::Continue next) {
        // This call stays blocked through the next two steps, holding the dialog open while others
        // are asked for.
        first = std::thread([&] {
          first_answer = host.pick_folder("Select Install Folder", start);
          first_answered = true;
        });
        test::when([] { return open_folder_dialogs().size() == 1; },
                   [&, next] {
                     GtkWindow* dialog = open_folder_dialogs().front();
                     EXPECT_TRUE(gtk_window_get_modal(dialog)) << "the window below takes no second press";
                     // The chooser changes folder in the background, so the start folder is polled
                     // for, not read once.
                     test::when([&, dialog] { return current_folder(dialog) == start.string(); }, next);
                   });
      })
      .run([&](PageScript::Continue next) {
        // Asked again while it is open, from a worker and from the main
        // thread: no second dialog, and each answers at once.
        EXPECT_EQ(host.pick_folder("Select Install Folder", m_temp.path()), std::nullopt);
        second = std::thread([&] {
          second_answer = host.pick_folder("Select Install Folder", m_temp.path());
          second_answered = true;
        });
        // The second request must return while the first dialog is still open; if it queued behind
        // it instead, this wait would not end.
        test::when([&] { return second_answered.load(); }, next);
      })
      .run([&](PageScript::Continue next) {
        EXPECT_EQ(second_answer, std::nullopt);
        // Still one dialog, and the first call still waiting: the refused requests neither opened
        // one nor closed the one that was there.
        EXPECT_EQ(open_folder_dialogs().size(), 1U);
        EXPECT_FALSE(first_answered.load());
        cancel(open_folder_dialogs().front());
        test::when([&] { return first_answered.load(); }, next);
      })
      .run([&](PageScript::Continue next) {
        // Once it is closed the next request opens one again.
        second.join();
        // The join above is needed first: assigning to a std::thread that is still joinable ends
        // the program.
        second = std::thread([&] { second_answer = host.pick_folder("Select Install Folder", {}); });
        test::when([] { return open_folder_dialogs().size() == 1; },
                   [&, cancel, next] {
                     // second_answered is still true from the earlier request, so it cannot tell
                     // when this one returns; the join after the run does.
                     cancel(open_folder_dialogs().front());
                     next();
                   });
      });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  first.join();
  second.join();
  EXPECT_EQ(first_answer, std::nullopt);
  EXPECT_EQ(second_answer, std::nullopt);
}

TEST_F(GtkShell, WindowAndViewShowThePageBackgroundBeforeThePageDraws) {
  GtkHost host(m_context, options());
  PageScript script(host);
  GdkRGBA wanted;
  // gdk_rgba_parse needs a zero-terminated string, hence the std::string, which lives until the
  // call is over.
  ASSERT_TRUE(gdk_rgba_parse(&wanted, std::string(m_context.window.background_color).c_str()));
  // The launcher page's own body colour.
  std::ifstream style_sheet(std::filesystem::path(LK_SOURCE_DIR) / "frontend/src/styles/base.css");
  const std::string css((std::istreambuf_iterator<char>(style_sheet)), std::istreambuf_iterator<char>());
  // The leading newline finds the rule that starts a line, not a selector that merely ends in
  // body.
  const std::size_t body = css.find("\nbody {");
  ASSERT_NE(body, std::string::npos);
  const std::size_t background = css.find("background: ", body);
  // The property must lie before the rule's closing brace, or it would belong to a later rule. A
  // failed search fails here as well, since npos is the largest value.
  ASSERT_LT(background, css.find('}', body));
  // "background: " is 12 characters long, so the 7 that follow are the colour itself, "#" and six
  // hex digits.
  EXPECT_EQ(css.substr(background + 12, 7), m_context.window.background_color);
  script.run([&](PageScript::Continue next) {
    GdkRGBA view{};
    webkit_web_view_get_background_color(WEBKIT_WEB_VIEW(host.web_view_for_testing()), &view);
    // Compared as eight-bit text, so tiny differences between the stored fractions do not matter.
    EXPECT_EQ(color_text(view), color_text(wanted));
    GdkRGBA* painted = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window(host)));
    // The window is checked through its computed style. The call hands back an allocated copy of
    // the colour, which is freed below, and the closing null ends the list of properties.
    gtk_style_context_get(style, gtk_style_context_get_state(style), "background-color", &painted, nullptr);
    ASSERT_NE(painted, nullptr);
    EXPECT_EQ(color_text(*painted), color_text(wanted));
    gdk_rgba_free(painted);
    next();
  });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
}

TEST_F(GtkShell, WebStorageSurvivesARestart) {
  std::string id = options().application_id;
  std::string data = options().data_folder.string();
  // Runs the app as a process of its own, to its end. It must have exited before the next start,
  // which uses the same application id and would otherwise hand over to it and quit.
  ProgramRun first = run_test_app(m_temp.path(), id + " '" + data + "' store kept-value");
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find(R"(report {"stored":"kept-value"})"), std::string::npos) << first.output;

  // Same id and data folder but a new process, so the value can have come from nowhere but the
  // disk.
  ProgramRun second = run_test_app(m_temp.path(), id + " '" + data + "' read");
  EXPECT_EQ(second.status, 0) << second.output;
  EXPECT_NE(second.output.find(R"("stored":"kept-value")"), std::string::npos) << second.output;
}

TEST_F(GtkShell, SecondStartForwardsArgumentsAndFolderAndRaisesTheWindow) {
  GtkHost host(m_context, options());
  PageScript script(host);
  std::vector<std::string> forwarded_args;
  std::string forwarded_cwd;
  bool visible_when_forwarded = false;
  std::thread second;
  ProgramRun second_run{{}, -1};
  std::filesystem::path second_cwd = m_temp.path() / "elsewhere";
  std::filesystem::create_directories(second_cwd);

  // Uses GTK and fills plain strings that a step polls without a lock, so it depends on being
  // called on the loop's thread. Visibility is recorded here, at the moment of the call, to show
  // that the window was raised before the handler ran.
  host.set_second_instance_handler([&](std::vector<std::string> args, std::string cwd) {
    forwarded_args = std::move(args);
    forwarded_cwd = std::move(cwd);
    visible_when_forwarded = gtk_widget_get_visible(GTK_WIDGET(window(host)));
  });
  script.run([&](PageScript::Continue next) {
    // Hidden first, as a window that was visible all along would prove nothing about being raised.
    ASSERT_TRUE(is_ok(host.hide_window()));
    // The last argument contains a space and is quoted for the shell, so it must arrive as one
    // argument.
    std::string arguments = options().application_id + " '" + options().data_folder.string() +
                            "' second --lk-debug 'lklauncher://auth?code=a b'";
    // The call blocks until the second app has exited, and that app needs this loop to take its
    // message, so it runs on a thread.
    second = std::thread([&, arguments] { second_run = run_test_app(second_cwd, arguments); });
    test::when([&] { return !forwarded_cwd.empty(); }, next);
  });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run({}), 0);
  second.join();

  EXPECT_EQ(second_run.status, 0) << second_run.output;
  EXPECT_NE(second_run.output.find("exit 0"), std::string::npos) << second_run.output;
  // Three entries: one in front, then the two arguments. The id, the data folder and the word
  // "second" are used by the test app itself and are not forwarded separately.
  ASSERT_EQ(forwarded_args.size(), 3U);
  EXPECT_EQ(forwarded_args[1], "--lk-debug");
  EXPECT_EQ(forwarded_args[2], "lklauncher://auth?code=a b");
  EXPECT_EQ(std::filesystem::path(forwarded_cwd), second_cwd);
  EXPECT_TRUE(visible_when_forwarded);
}

TEST_F(GtkShell, TrayItemsShowTheHiddenWindowAndQuitWithCodeZero) {
  GtkHost host(m_context, options());
  PageScript script(host);
  std::vector<std::string> clicked;
  // Passed to run(), which calls it with the host, so the tray exists before the script's step
  // clicks on it.
  auto setup = [&](Host& shell) -> Result<void> {
    return shell.create_tray({"main-tray", "LKLauncher", {{"show", "Show Launcher"}, {"quit", "Quit"}}},
                             [&](std::string_view item) {
                               clicked.emplace_back(item);
                               if (item == "show") {
                                 EXPECT_TRUE(is_ok(host.show_window()));
                               } else if (item == "quit") {
                                 host.exit(0);
                               }
                             });
  };
  script.run([&](PageScript::Continue next) {
    ASSERT_TRUE(is_ok(host.hide_window()));
    EXPECT_FALSE(host.is_window_visible());
    // The click reaches the handler before the call returns, which is why visibility can be
    // checked on the very next line.
    EXPECT_TRUE(host.activate_tray_item_for_testing("show"));
    EXPECT_TRUE(host.is_window_visible());
    // An unknown item answers false and does not reach the handler; the list of clicks below has
    // no "missing" in it.
    EXPECT_FALSE(host.activate_tray_item_for_testing("missing"));
    EXPECT_TRUE(host.activate_tray_item_for_testing("quit"));
    // The page is never told "done": quitting ends the run.
    (void)next;
  });
  host.set_invoke_handler(script.handler());
  EXPECT_EQ(host.run(setup), 0);
  EXPECT_EQ(clicked, (std::vector<std::string>{"show", "quit"}));
  // The script was cut short by the quit item, so the run ended through exit(0) and not through
  // the page.
  EXPECT_FALSE(script.finished());
  EXPECT_TRUE(std::filesystem::exists(options().data_folder / "tray/main-tray.png"));
}

TEST_F(GtkShell, ExitCodeAndClosingTheWindowEndTheRun) {
  {
    GtkHost host(m_context, options());
    // Exit is asked for during setup, and the code must still come out of run() as 7.
    EXPECT_EQ(host.run([](Host& shell) -> Result<void> {
      shell.exit(7);
      return ok();
    }),
              7);
  }
  {
    // The first host is in a block of its own, so it is destroyed before another is made in the
    // same process.
    GtkHost host(m_context, options());
    std::thread closer;
    int code = host.run([&](Host& shell) -> Result<void> {
      EXPECT_TRUE(is_ok(shell.set_maximizable(false)));
      // Closing is asked for from another thread. The host outlives the join below, so the
      // reference stays good.
      closer = std::thread([&shell] { EXPECT_TRUE(is_ok(shell.close_window())); });
      return ok();
    });
    closer.join();
    EXPECT_EQ(code, 0);
    // Once the run has ended there is no window to show, and the call reports a failure.
    EXPECT_FALSE(host.show_window());
  }
}

// The desktop launcher itself, started on this display and bus with a mode
// that would leave its data folder: it stops before any window with 101.
TEST_F(GtkShell, LauncherWithAnUnsafeModeStopsWithCode101) {
  // Joined to the launcher's folder, ".." would be the folder above it and "up/../x" would resolve
  // to a different name than the one given. All three modes share one home, so a folder made for
  // one would also show in the checks of the next.
  for (const std::string mode : {"..", "up/../x", "C:"}) {
    platform::ProcessOptions options{.program = LK_LAUNCHER_PROGRAM};
    options.environment = {{"APP_MODE", mode},
                           {"HOME", m_temp.path().string()},
                           {"XDG_DATA_HOME", (m_temp.path() / "share").string()},
                           {"LK_LAUNCHER_DEBUG", std::nullopt}};
    Result<platform::ProcessOutcome> outcome = platform::run_process(options);
    ASSERT_TRUE(outcome) << outcome.error().chain();
    EXPECT_EQ(outcome->exit_code, 101) << mode << ": " << outcome->standard_error;
    EXPECT_NE(outcome->standard_error.find("invalid APP_MODE"), std::string::npos) << outcome->standard_error;
    // Only the host's own folders (tray icon, web view) exist: no folder
    // was made for the mode, inside or outside the launcher's.
    const std::filesystem::path share = m_temp.path() / "share";
    std::vector<std::string> made;
    // Lists the direct entries of both levels, named from the outer folder. The outer one is
    // included because a mode of ".." would put its files there, beside LKLauncher.
    for (const std::filesystem::path& folder : {share, share / "LKLauncher"}) {
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        made.push_back(std::filesystem::relative(entry.path(), share).string());
    }
    // A directory iterator promises no order, so the names are sorted before the comparison.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"LKLauncher", "LKLauncher/tray", "LKLauncher/webview"}))
        << mode;
  }
}

TEST_F(GtkShell, FailedSetupEndsTheRunWithCodeOne) {
  GtkHost host(m_context, options());
  // The capture surrounds the run alone: it starts before the message can be printed and ends
  // before the checks, so their own output is not swallowed.
  testing::internal::CaptureStderr();
  int code = host.run([](Host&) -> Result<void> { return Error("no state", Error("disk gone")); });
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  // The printed text joins the outer error and its cause with a colon, so the reason for the
  // failure is not lost.
  EXPECT_NE(printed.find("no state: disk gone"), std::string::npos) << printed;
}

}  // namespace
}  // namespace lk::shell::gtk
