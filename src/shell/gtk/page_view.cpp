#include "shell/gtk/page_view.h"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "shell/gtk/bridge_script.h"
#include "shell/page/app_request.h"
#include "shell/page/open_link.h"

namespace lk::shell::gtk {
namespace {

bool is_app_address(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(k_app_origin);
}

// WebKit does not take over the error, so it is freed here. Whatever the cause, the request fails
// as "not found", and only the message differs.
void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Answers a request under the app origin from the asset set, never from disk.
void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& host = *static_cast<GtkHost::Impl*>(data);
  if (!is_app_address(webkit_uri_scheme_request_get_uri(request))) {
    finish_with_error(request, "unknown address");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  page::AppResponse served = page::app_response(host.context, path != nullptr ? path : "/");
  // For a status other than 200 the body serves as the error message, and no response object is
  // built.
  if (served.status != 200) {
    finish_with_error(request, *served.body);
    return;
  }
  // The bytes stay with the asset set; the GBytes only holds a reference.
  auto* body = new context::AssetBytes(std::move(served.body));
  // The deleter runs when the last reference to the GBytes goes, which can be after this function
  // returns, since the stream is read later.
  GBytes* bytes =
      g_bytes_new_with_free_func((*body)->data(), (*body)->size(),
                                 [](gpointer kept) { delete static_cast<context::AssetBytes*>(kept); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), served.reason.c_str());
  // This relies on the content type being the first entry of a list that is not empty.
  webkit_uri_scheme_response_set_content_type(response, served.headers.front().second.c_str());
  // The headers replace what set_content_type() said, so they carry the type too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : served.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  // The response takes ownership of the headers, which is why they are missing from the releases
  // below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A missing property or one of another type gives empty text, so a message without "kind" ends up
// refused as unknown.
std::string string_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  if (value != nullptr && jsc_value_is_string(value)) {
    char* raw = jsc_value_to_string(value);
    text = raw;
    g_free(raw);
  }
  if (value != nullptr) g_object_unref(value);
  return text;
}

// A page call waiting for its answer; owned by the main thread.
struct PendingReply {
  // Both pointers carry a reference taken in on_script_message and released in answer(). Copying
  // the struct adds none, so a call must be answered only once.
  WebKitScriptMessageReply* reply;
  JSCContext* script_context;
};

// Answers {ok: true, json} or {ok: false, error} and releases the call; the
// bridge parses the JSON text, so the page sees objects as they were written.
void answer(const PendingReply& pending, const Result<std::string>& result) {
  JSCContext* script = pending.script_context;
  JSCValue* envelope = jsc_value_new_object(script, nullptr, nullptr);
  // Setting a property takes its own reference to the value, so the one from the constructor call
  // is dropped at once.
  auto set = [&](const char* name, JSCValue* value) {
    jsc_value_object_set_property(envelope, name, value);
    g_object_unref(value);
  };
  set("ok", jsc_value_new_boolean(script, result.has_value()));
  if (result) {
    set("json", jsc_value_new_string(script, result->c_str()));
  } else {
    set("error", jsc_value_new_string(script, result.error().message().c_str()));
  }
  webkit_script_message_reply_return_value(pending.reply, envelope);
  g_object_unref(envelope);
  webkit_script_message_reply_unref(pending.reply);
  g_object_unref(script);
}

// The page's drag message carries no pointer event, so the move starts from the press that
// on_button_press saved. Without a last press of the primary button nothing happens.
void begin_window_drag(GtkHost::Impl& host) {
  if (host.window == nullptr || host.last_press.button != GDK_BUTTON_PRIMARY) return;
  gtk_window_begin_move_drag(host.window, static_cast<gint>(host.last_press.button),
                             static_cast<gint>(host.last_press.x_root),
                             static_cast<gint>(host.last_press.y_root), host.last_press.time);
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto& host = *static_cast<GtkHost::Impl*>(data);
  // The references keep the reply and its script context alive after this callback returns,
  // because an invoke may be answered much later.
  PendingReply pending{webkit_script_message_reply_ref(reply),
                       JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))};
  auto answer_now = [&](const Result<std::string>& result) {
    answer(pending, result);
    // TRUE tells WebKit that the reply is taken care of, both here and for the later answers
    // below.
    return TRUE;
  };

  // Only the app page in the main frame may talk to the program.
  if (host.view == nullptr || !is_app_address(webkit_web_view_get_uri(host.view)) ||
      !jsc_value_is_object(message)) {
    return answer_now(Error("calls are accepted from the app page only"));
  }
  std::string kind = string_property(message, "kind");
  if (kind == "drag") {
    ++host.drag_requests;
    begin_window_drag(host);
    // The bridge parses the answer as JSON, so this text reaches the page as a plain null.
    return answer_now(std::string("null"));
  }
  if (kind == "open") return answer_now(page::open_link_for_page(host.host, string_property(message, "url")));
  if (kind != "invoke") return answer_now(Error("unknown bridge message"));
  if (!host.on_invoke) return answer_now(Error("the program takes no commands"));

  // The Reply may be answered from any thread; the page gets it from the main one.
  std::shared_ptr<MainQueue> queue = host.queue;
  // The lambda captures the queue by shared pointer and not the host, so a late answer still finds
  // a queue, which refuses the work once closed.
  Reply page_reply([queue, pending](Result<std::string> result) {
    bool posted = queue->post([pending, result] { answer(pending, result); });
    (void)posted;  // after the loop has ended nobody is there to answer
  });
  host.on_invoke(Invocation{string_property(message, "cmd"), string_property(message, "args"), "main",
                            std::move(page_reply)});
  return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto& host = *static_cast<GtkHost::Impl*>(data);
  // Responses keep WebKit's default handling; the address was already judged as a navigation.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (is_app_address(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action))))
      return FALSE;
  }
  // Navigations that leave the app origin come here, and so does each request for a new window,
  // even one for an app address.
  webkit_policy_decision_ignore(decision);
  ++host.refused_navigations;
  return TRUE;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // no menu
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto& host = *static_cast<GtkHost::Impl*>(data);
  // GDK reports double and triple clicks as extra events of other types; only the plain press is
  // saved.
  if (event->type == GDK_BUTTON_PRESS)
    host.last_press = {event->button, event->x_root, event->y_root, event->time};
  return FALSE;  // the page gets the press as usual
}

WebKitWebContext* create_web_context(GtkHost::Impl& host) {
  WebKitWebsiteDataManager* manager = nullptr;
  // An empty data folder selects a store that lives in memory and leaves nothing behind. With
  // "/home/u/lk" the page's storage goes to "/home/u/lk/webview" and its cache to
  // "/home/u/lk/webview-cache".
  if (host.options.data_folder.empty()) {
    manager = webkit_website_data_manager_new_ephemeral();
  } else {
    std::string data = (host.options.data_folder / "webview").string();
    std::string cache = (host.options.data_folder / "webview-cache").string();
    manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                              cache.c_str(), nullptr);
  }
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
  // The web context holds its own reference to the manager from here on.
  g_object_unref(manager);
  std::string scheme(k_app_scheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), serve_request, &host, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // A custom scheme does not count as secure unless registered so, and the page would lack the
  // features that browsers keep for secure origins.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  return web_context;
}

WebKitUserContentManager* create_content_manager(GtkHost::Impl& host) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string script_text(bridge_script());
  std::string origin_pattern = std::string(k_app_origin) + "*";
  const gchar* const allow[] = {origin_pattern.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  std::string handler(k_bridge_handler);
  std::string signal = "script-message-with-reply-received::" + handler;
  // The signal is connected before the handler is registered, so that no message can arrive in
  // between and be lost. The detail after "::" has to equal the registered name.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), &host);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
  return content;
}

}  // namespace

WebKitWebView* create_page_view(GtkHost::Impl& host) {
  WebKitWebContext* web_context = create_web_context(host);
  WebKitUserContentManager* content = create_content_manager(host);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, host.options.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  g_object_unref(web_context);

  // The page's colour until the page has drawn, never a white frame.
  GdkRGBA background;
  if (gdk_rgba_parse(&background, std::string(host.context.window.background_color).c_str()))
    webkit_web_view_set_background_color(view, &background);

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &host);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), &host);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), &host);
  gtk_drag_dest_unset(GTK_WIDGET(view));  // dropped files never reach the page

  std::string start = std::string(k_app_origin) + std::string(host.context.window.start_path);
  webkit_web_view_load_uri(view, start.c_str());
  return view;
}

void send_event(WebKitWebView* view, std::string_view event, std::string_view payload_json) {
  std::string name(event);
  std::string payload(payload_json);
  // The name and the payload travel as arguments and are not pasted into the script, so quotes or
  // line breaks in them cannot change its meaning.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "event", "s", name.c_str());
  g_variant_dict_insert(&arguments, "payload", "s", payload.c_str());
  // The dictionary keys become the variables that the script body uses, so the two must agree. No
  // callback is given, so an exception in the page is not reported to the sender.
  webkit_web_view_call_async_javascript_function(view, "window.__lkEmit(event, payload);", -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr, nullptr,
                                                 nullptr, nullptr);
}

}  // namespace lk::shell::gtk
