#include "app_lib/gtk/main_window.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_lib/gtk/input_stream.h"
#include "app_lib/gtk/main_loop_queue.h"
#include "app_lib/gtk/shell_plugins.h"
#include "app_lib/gtk/system_services.h"
#include "app_lib/shell/asset_protocol.h"
#include "app_lib/shell/capability.h"
#include "app_lib/shell/ipc_bridge.h"
#include "app_lib/shell/shell_folders.h"
#include "app_lib/shell/window_state.h"

namespace app_lib::gtk {
namespace {

using shell::IpcReply;

struct Listener {
  std::string event;
  std::uint64_t handler;
};

// An address as a log line shows it: without its query and fragment, which
// can carry a token (a server mail page's content token, say).
std::string_view without_query(std::string_view uri) { return uri.substr(0, uri.find_first_of("?#")); }

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(g_ascii_tolower(c));
  return text;
}

// Owns `text`'s bytes until the stream reading them is done with them.
GBytes* bytes_of(std::string text) {
  auto* owned = new std::string(std::move(text));
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
}

GBytes* bytes_of(std::vector<std::uint8_t> body) {
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  return g_bytes_new_with_free_func(owned->data(), owned->size(),
                                    [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); },
                                    owned);
}

// Answers `request` with `bytes` (taken); the web view reads them from the
// stream a piece at a time, so even a long body holds the loop only briefly.
void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type,
            const std::vector<std::pair<std::string, std::string>>& headers, GBytes* bytes) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish(WebKitURISchemeRequest* request, int status, std::string_view content_type,
            const std::vector<std::pair<std::string, std::string>>& headers, std::vector<std::uint8_t> body) {
  finish(request, status, content_type, headers, bytes_of(std::move(body)));
}

void finish_text(WebKitURISchemeRequest* request, int status, std::string_view text, std::string_view origin) {
  finish(request, status, "text/plain; charset=utf-8", {{"Access-Control-Allow-Origin", std::string(origin)}},
         std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::expected<std::vector<std::uint8_t>, std::string> read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return std::vector<std::uint8_t>{};
  auto body = read_to_end(stream);
  g_object_unref(stream);
  return body;
}

std::vector<std::pair<std::string, std::string>> request_headers(WebKitURISchemeRequest* request) {
  std::vector<std::pair<std::string, std::string>> headers;
  SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!soup_headers) return headers;
  soup_message_headers_foreach(
      soup_headers,
      [](const char* name, const char* value, gpointer data) {
        static_cast<std::vector<std::pair<std::string, std::string>>*>(data)->emplace_back(lower(name), value);
      },
      &headers);
  return headers;
}

const std::string* find_header(const std::vector<std::pair<std::string, std::string>>& headers,
                               std::string_view name) {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

std::optional<std::uint64_t> parse_call_id(const std::string* text) {
  if (!text || text->empty() || text->size() > 15) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

struct MainWindow::Impl : PluginHost, std::enable_shared_from_this<Impl> {
  WindowOptions options;
  shell::Dispatcher dispatcher;
  std::shared_ptr<MainLoopQueue> queue = MainLoopQueue::create();
  WebKitWebContext* context = nullptr;
  GtkWidget* window_widget = nullptr;
  WebKitWebView* view = nullptr;
  std::map<std::uint64_t, Listener> listeners;
  std::uint64_t next_event_id = 1;
  // The calls of the current page whose answer is still to come, by a
  // number of the shell's own: each request is held open until its reply is
  // its response. They are let go unanswered when their page goes (another
  // page commits, or the web process ends): the web view has stopped them,
  // or their process is gone, and an answer is nobody's.
  std::map<std::uint64_t, WebKitURISchemeRequest*> waiting;
  std::uint64_t next_waiting = 1;
  // Events are numbered across the window's life; an answer tells the page
  // the last one sent to it before the answer (0 when none since it
  // committed), which the page hears first.
  std::uint64_t events_sent = 0;
  std::uint64_t last_event_of_page = 0;
  // Whether the committed top-frame page is the interface.
  bool top_is_app_page = false;
  // The page's web process ending on its own (a crash, the memory limit):
  // how many times in a row, each within a minute of the one before, and
  // when last; and the mark the reloaded page is given, until it has loaded.
  int stops_in_a_row = 0;
  std::chrono::steady_clock::time_point last_stop;
  WebKitUserScript* stop_mark = nullptr;
  shell::WindowState normal_state;  // the last size and place while not maximized
  std::function<void()> closed;
  bool is_closed = false;

  Impl(WindowOptions window_options, shell::Dispatcher call_dispatcher)
      : options(std::move(window_options)), dispatcher(std::move(call_dispatcher)) {}

  ~Impl() override {
    queue->close();
    release_waiting();
    if (stop_mark) webkit_user_script_unref(stop_mark);
    if (window_widget) {
      gtk_widget_destroy(window_widget);
      g_object_unref(window_widget);
    }
    if (context) g_object_unref(context);
  }

  // --- PluginHost
  std::uint64_t listen(std::string event, std::uint64_t handler) override {
    std::uint64_t id = next_event_id++;
    listeners.emplace(id, Listener{std::move(event), handler});
    return id;
  }
  void unlisten(std::uint64_t event_id) override { listeners.erase(event_id); }
  void emit(std::string_view event, std::string_view payload_json) override {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> handlers;
    for (const auto& [id, listener] : listeners)
      if (listener.event == event) handlers.emplace_back(id, listener.handler);
    if (handlers.empty() || !view) return;
    std::string payload = nlohmann::json::accept(payload_json) ? std::string(payload_json) : "null";
    last_event_of_page = ++events_sent;
    evaluate(shell::event_script(last_event_of_page, event, payload, handlers));
  }
  GtkWindow* window() override { return GTK_WINDOW(window_widget); }
  GApplication* application() override { return options.application; }

  void evaluate(const std::string& script) {
    if (!view) return;
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  // --- building
  void build() {
    WebKitWebsiteDataManager* data = nullptr;
    if (options.web_data_dir) {
      auto base = *options.web_data_dir;
      shell::make_web_data_dirs(base);
      data = webkit_website_data_manager_new("base-data-directory", (base / "data").c_str(), "base-cache-directory",
                                             (base / "cache").c_str(), nullptr);
    } else {
      data = webkit_website_data_manager_new_ephemeral();
    }
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(
        context, std::string(shell::kAppScheme).c_str(),
        [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Impl*>(self)->on_scheme_request(request); },
        this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(shell::kAppScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(shell::kAppScheme).c_str());
    grant_notifications();

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    std::string bridge = shell::bridge_script(options.app_origin);
    WebKitUserScript* script =
        webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
#ifdef QIRO_STARTUP_MARK
    // A benchmark build says when the interface has painted its first frame
    // (the page posts it once); the start-up benchmark waits for this line.
    g_signal_connect(content, "script-message-received::qiroFirstPaint",
                     G_CALLBACK(+[](WebKitUserContentManager*, gpointer, gpointer) {
                       std::fputs("qiro: first paint\n", stderr);
                       std::fflush(stderr);
                     }),
                     nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "qiroFirstPaint");
#endif

    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                        nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The inspector is for those who test the program, not for its users:
    // only a test build (the one with the test harness) offers it.
#ifdef QIRO_TEST_CONTROL
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#else
    webkit_settings_set_enable_developer_extras(settings, FALSE);
#endif

    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
    g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), this);
    g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission), this);

    window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_widget);
    const auto& config = options.config;
    gtk_window_set_title(GTK_WINDOW(window_widget), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_widget), static_cast<int>(config.width),
                                static_cast<int>(config.height));
    gtk_window_set_resizable(GTK_WINDOW(window_widget), config.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window_widget), config.decorations);
    gtk_container_add(GTK_CONTAINER(window_widget), GTK_WIDGET(view));
    normal_state.width = static_cast<int>(config.width);
    normal_state.height = static_cast<int>(config.height);
    set_icon();
    g_signal_connect(window_widget, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_widget, "configure-event", G_CALLBACK(on_configure), this);
  }

  // The window shows the interface's own icon; assets without it (the stub
  // page) leave the window system's default.
  void set_icon() {
    const shell::Asset* asset = options.assets->find(shell::kWindowIconAsset);
    if (!asset) return;
    auto png = shell::decode_asset(*asset);
    if (!png) return;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    // A failed write closes the loader itself.
    bool loaded = gdk_pixbuf_loader_write(loader, png->data(), png->size(), nullptr) &&
                  gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* icon = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr)
      gtk_window_set_icon(GTK_WINDOW(window_widget), icon);
    g_object_unref(loader);
  }

  // The application's origin holds the notification permission from the
  // start, so the page's Notification.permission reads "granted".
  void grant_notifications() {
    g_signal_connect(context, "initialize-notification-permissions",
                     G_CALLBACK(+[](WebKitWebContext*, gpointer self) { static_cast<Impl*>(self)->grant_now(); }),
                     this);
  }

  void grant_now() {
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(options.start_url.c_str());
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
  }

  // --- window state
  std::optional<std::filesystem::path> state_file() const {
    if (!options.config_dir) return std::nullopt;
    return *options.config_dir / shell::kWindowStateFile;
  }

  static bool positions_hidden() {
    // Wayland neither tells nor takes a toplevel's position.
    GdkDisplay* display = gdk_display_get_default();
    return display && std::strcmp(G_OBJECT_TYPE_NAME(display), "GdkWaylandDisplay") == 0;
  }

  void restore_state() {
    auto file = state_file();
    if (!file) return;
    auto saved = shell::load_window_state(*file, options.config.label);
    if (!saved) return;
    GtkWindow* gtk_window = GTK_WINDOW(window_widget);
    gtk_window_resize(gtk_window, saved->width, saved->height);
    normal_state.width = saved->width;
    normal_state.height = saved->height;
    if (saved->x && saved->y && !positions_hidden()) {
      gtk_window_move(gtk_window, *saved->x, *saved->y);
      normal_state.x = saved->x;
      normal_state.y = saved->y;
    }
    gtk_window_set_decorated(gtk_window, saved->decorated);
    if (saved->maximized) gtk_window_maximize(gtk_window);
    if (saved->fullscreen) gtk_window_fullscreen(gtk_window);
    // The saved visibility is kept in the file but never restored: the
    // window is the application's only way in, and one hidden at its last
    // close would leave every later start with nothing on screen.
  }

  shell::WindowState current_state() {
    shell::WindowState state = normal_state;
    GtkWindow* gtk_window = GTK_WINDOW(window_widget);
    GdkWindow* gdk_window = gtk_widget_get_window(window_widget);
    GdkWindowState flags = gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState(0);
    state.maximized = (flags & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    state.fullscreen = (flags & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    if (!state.maximized && !state.fullscreen) {
      gtk_window_get_size(gtk_window, &state.width, &state.height);
      if (!positions_hidden()) {
        int x = 0, y = 0;
        gtk_window_get_position(gtk_window, &x, &y);
        state.x = x;
        state.y = y;
      }
    }
    state.visible = gtk_widget_get_visible(window_widget);
    state.decorated = gtk_window_get_decorated(gtk_window);
    return state;
  }

  void save_state() {
    auto file = state_file();
    if (!file || !window_widget) return;
    if (auto saved = shell::save_window_state(*file, options.config.label, current_state()); !saved)
      g_warning("window state not saved: %s", saved.error().c_str());
  }

  void close_window() {
    if (is_closed) return;
    is_closed = true;
    save_state();
    queue->close();
    release_waiting();
    listeners.clear();
    if (window_widget) {
      gtk_widget_destroy(window_widget);
      g_object_unref(window_widget);
      window_widget = nullptr;
      view = nullptr;
    }
    if (closed) closed();
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<Impl*>(self)->close_window();
    return TRUE;
  }

  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    GdkWindowState flags = gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState(0);
    if (flags & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
    gtk_window_get_size(GTK_WINDOW(widget), &impl->normal_state.width, &impl->normal_state.height);
    if (!positions_hidden()) {
      int x = 0, y = 0;
      gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
      impl->normal_state.x = x;
      impl->normal_state.y = y;
    }
    return FALSE;
  }

  // --- navigation guards
  bool is_app_page(std::string_view uri) const { return shell::origin_of(uri) == options.app_origin; }
  // A document the interface made itself (the offline reader's saved page):
  // only the interface's own scripts can make a blob: URL of its origin.
  bool is_app_blob(std::string_view uri) const { return uri.starts_with("blob:") && is_app_page(uri.substr(5)); }

  // Which navigations may happen at all. The navigation's decision does not
  // say which frame navigates, so frames may load web pages here (mail
  // bodies) and the interface's own blob: documents (saved pages); the top
  // frame's page is refused when its response arrives, before it commits,
  // unless it is the interface's. A link the
  // user clicks to the web or a mail address goes to the system's handler
  // when the opener's scope allows it, and never replaces the interface.
  // Files (a dropped file) and other schemes are refused.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    // The top frame's page arriving from elsewhere is refused before it
    // commits, so not one line of it runs (the navigation's own decision
    // cannot tell the top frame from a frame).
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
      const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response_decision));
      if (!uri || impl->is_app_page(uri)) return FALSE;
      impl->kept_from(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string target = uri ? uri : "";
    bool clicked = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
                   type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    bool web = target.starts_with("http://") || target.starts_with("https://");
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      if (impl->is_app_page(target) || impl->is_app_blob(target) || target.starts_with("about:")) return FALSE;
      if (web && !clicked) return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    if (clicked && webkit_navigation_action_is_user_gesture(action) && shell::check_open_url(target))
      (void)open_uri(target);
    return TRUE;
  }

  // The log line leaves out the address's query, which may hold a token.
  void kept_from(std::string_view uri) const {
    if (options.diagnose) options.diagnose("[navigation] the top frame was kept from " + std::string(without_query(uri)));
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    // The reloaded page has read its mark; a later load is an ordinary one.
    if (event == WEBKIT_LOAD_FINISHED) impl->drop_stop_mark();
    if (event != WEBKIT_LOAD_COMMITTED) return;
    const char* uri = webkit_web_view_get_uri(web_view);
    impl->listeners.clear();
    impl->last_event_of_page = 0;
    impl->release_waiting();
    impl->top_is_app_page = uri && impl->is_app_page(uri);
    // A web page in the top frame is refused before it commits (the
    // response decision in `on_decide_policy`); should one commit all the
    // same, it has neither the bridge nor the channel, and the interface is
    // put back at once.
    if (uri && !impl->is_app_page(uri)) {
      if (impl->options.diagnose)
        impl->options.diagnose("[navigation] the top frame left for " + std::string(without_query(uri)) +
                               "; the interface is reloaded");
      webkit_web_view_load_uri(web_view, impl->options.start_url.c_str());
    }
  }

  // --- a page whose web process ended
  static constexpr auto kStopsApart = std::chrono::minutes(1);

  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
    static_cast<Impl*>(self)->recover_page(reason);
  }

  // Without its web process the window shows nothing and answers nothing,
  // so the interface is loaded anew, where it was, with a notice. A second
  // stop within a minute loads it as the error screen instead, so a page
  // that stops at once is not loaded round and round; should even that
  // stop within the minute, the window keeps a plain page that starts
  // nothing.
  void recover_page(WebKitWebProcessTerminationReason reason) {
    if (is_closed || !view) return;
    release_waiting();
    const auto now = std::chrono::steady_clock::now();
    stops_in_a_row = stops_in_a_row > 0 && now - last_stop < kStopsApart ? stops_in_a_row + 1 : 1;
    last_stop = now;
    if (options.diagnose)
      options.diagnose(std::string("[window] the page's web process ended (") +
                       (reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "memory limit" : "crashed") +
                       "); stop " + std::to_string(stops_in_a_row) + " within a minute");
    if (stops_in_a_row > 2) {
      drop_stop_mark();
      webkit_web_view_load_html(view, kStoppedPage, options.start_url.c_str());
      return;
    }
    mark_next_page(stops_in_a_row == 1 ? "reloaded" : "again");
    const char* uri = webkit_web_view_get_uri(view);
    webkit_web_view_load_uri(view, uri && is_app_page(uri) ? uri : options.start_url.c_str());
  }

  static constexpr const char* kStoppedPage =
      "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\"><title>Qirō</title>"
      "<body style=\"font-family: system-ui, sans-serif; margin: 3rem\"><h1>Something went wrong</h1>"
      "<p>The window's page stopped three times within a minute. Close Qirō and start it again.</p></body></html>";

  // The page loaded next finds `mark` in window.__QIRO_PAGE_STOPPED__.
  void mark_next_page(const std::string& mark) {
    drop_stop_mark();
    const std::string source = "window.__QIRO_PAGE_STOPPED__ = " + nlohmann::json(mark).dump() + ";";
    stop_mark = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), stop_mark);
  }

  void drop_stop_mark() {
    if (!stop_mark) return;
    if (view) webkit_user_content_manager_remove_script(webkit_web_view_get_user_content_manager(view), stop_mark);
    webkit_user_script_unref(stop_mark);
    stop_mark = nullptr;
  }

  static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && impl->is_app_page(uri))
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    return TRUE;
  }

  // What the page's Notification.permission and permission queries read.
  static gboolean on_query_permission(WebKitWebView* view, WebKitPermissionStateQuery* query, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (std::string_view(webkit_permission_state_query_get_name(query)) != "notifications") return FALSE;
    const char* uri = webkit_web_view_get_uri(view);
    webkit_permission_state_query_finish(
        query, uri && impl->is_app_page(uri) ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
  }

  static gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (!impl->options.application) return FALSE;  // WebKit's own notification
    GNotification* shown = g_notification_new(webkit_notification_get_title(notification));
    g_notification_set_body(shown, webkit_notification_get_body(notification));
    std::string id = "qiro-" + std::to_string(webkit_notification_get_id(notification));
    g_application_send_notification(impl->options.application, id.c_str(), shown);
    g_object_unref(shown);
    return TRUE;
  }

  // --- the scheme
  void on_scheme_request(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    if (method && std::strcmp(method, "POST") == 0) {
      if (auto command = shell::command_of_call_url(uri)) return take_call(request, uri, std::move(*command));
    }
    serve(request, uri);
  }

  void serve(WebKitURISchemeRequest* request, const std::string& uri) {
    auto response = options.diagnose
                        ? shell::serve_asset(uri, *options.assets, options.diagnose, options.frame_sources)
                        : shell::serve_asset(uri, *options.assets, [](std::string_view) {}, options.frame_sources);
    if (!response) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, response.error().c_str());
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    finish(request, response->status, response->content_type, response->headers, std::move(response->body));
  }

  // Who sent the request: its web view's window label and its origin. The
  // web view omits "Origin" only on same-origin requests.
  shell::Caller caller_of(WebKitURISchemeRequest* request, const std::string& uri,
                          const std::vector<std::pair<std::string, std::string>>& headers,
                          std::string& origin_storage) const {
    const std::string* origin = find_header(headers, "origin");
    origin_storage = origin ? *origin : shell::origin_of(uri);
    WebKitWebView* sender = webkit_uri_scheme_request_get_web_view(request);
    // The committed page, not the address of a load that was stopped.
    const char* top = sender ? webkit_web_view_get_uri(sender) : nullptr;
    bool ours = sender == view && top_is_app_page && top && is_app_page(top);
    return shell::Caller{ours ? std::string_view(options.config.label) : std::string_view(), origin_storage,
                         options.app_origin};
  }

  void take_call(WebKitURISchemeRequest* request, const std::string& uri, std::string command) {
    auto headers = request_headers(request);
    std::string origin;
    shell::Caller caller = caller_of(request, uri, headers, origin);
    if (auto allowed = shell::check_call(command, caller); !allowed) {
      if (options.diagnose)
        options.diagnose("[ipc] refused " + command + " from " + origin +
                         (caller.window_label.empty() ? " (not the window's page)" : "") + ": " + allowed.error());
      return finish_text(request, 403, allowed.error(), options.app_origin);
    }
    auto call_id = parse_call_id(find_header(headers, shell::kCallIdHeader));
    if (!call_id) return finish_text(request, 400, "the call carries no number", options.app_origin);
    const std::string* kind = find_header(headers, shell::kPayloadKindHeader);
    bool raw = kind && *kind == "raw";
    auto read = read_body(request);
    if (!read) return finish_text(request, 400, "the call's arguments could not be read: " + read.error(),
                                  options.app_origin);
    std::vector<std::uint8_t> body = std::move(*read);

    IpcReply reply = hold(request);
    if (command.starts_with("plugin:")) {
      std::string json(body.begin(), body.end());
      return answer_plugin_command(*this, command, json.empty() ? "{}" : json, reply);
    }
    shell::IpcPayload payload;
    if (raw) {
      std::erase_if(headers, [](const auto& header) { return header.first.starts_with("qiro-"); });
      payload = shell::RawPayload{std::move(body), std::move(headers)};
    } else {
      payload = body.empty() ? std::string("{}") : std::string(body.begin(), body.end());
    }
    dispatch(shell::IpcCall{command, std::move(payload), options.config.label, reply});
  }

  void dispatch(shell::IpcCall call) {
    IpcReply reply = call.reply;
    std::string command = call.command;
    bool handled = false;
    try {
      handled = dispatcher && dispatcher(std::move(call));
    } catch (const std::exception& error) {
      reply.reject(error.what());
      return;
    }
    if (!handled) reply.reject(shell::command_not_found(command));
  }

  // The reply whose answer becomes `request`'s response. The answer is made
  // into the body on the answering thread, without a copy: the loop only
  // hands the bytes to the web view, which reads them a piece at a time
  // while it goes on serving the page. The body is data the page parses,
  // never a script, so it is not checked here: the page's parse is the
  // check, and a reply that is not JSON rejects there.
  IpcReply hold(WebKitURISchemeRequest* request) {
    const std::uint64_t number = next_waiting++;
    waiting.emplace(number, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    std::weak_ptr<Impl> weak = weak_from_this();
    std::weak_ptr<MainLoopQueue> weak_queue = queue;
    return IpcReply([weak, weak_queue, number](bool ok, std::string json) {
      auto queue = weak_queue.lock();
      if (!queue) return;
      const int status = ok ? shell::kResolvedStatus : shell::kRejectedStatus;
      std::shared_ptr<GBytes> body(bytes_of(std::move(json)), g_bytes_unref);
      queue->post([weak, number, status, body = std::move(body)] {
        if (auto impl = weak.lock()) impl->answer(number, status, g_bytes_ref(body.get()));
      });
    });
  }

  void answer(std::uint64_t number, int status, GBytes* body) {
    auto found = waiting.find(number);
    if (found == waiting.end()) return g_bytes_unref(body);
    WebKitURISchemeRequest* request = found->second;
    waiting.erase(found);
    finish(request, status, "application/json",
           {{"Content-Type", "application/json"},
            {"Access-Control-Allow-Origin", options.app_origin},
            {"Access-Control-Expose-Headers", std::string(shell::kLastEventHeader)},
            {std::string(shell::kLastEventHeader), std::to_string(last_event_of_page)}},
           body);
    g_object_unref(request);
  }

  // Lets every held request go without an answer.
  void release_waiting() {
    for (auto& [number, request] : waiting) g_object_unref(request);
    waiting.clear();
  }
};

MainWindow::MainWindow(WindowOptions options, shell::Dispatcher dispatcher)
    : impl_(std::make_shared<Impl>(std::move(options), std::move(dispatcher))) {
  impl_->build();
}

MainWindow::~MainWindow() {
  impl_->queue->close();
  impl_->closed = nullptr;
}

void MainWindow::open(const std::function<void()>& setup) {
  impl_->restore_state();
  if (impl_->options.config.visible) gtk_widget_show_all(impl_->window_widget);
  // The web process starts and fetches the page while `setup` runs on this
  // thread; its requests and calls are served by the loop, so none is
  // answered before `setup` has returned.
  webkit_web_view_load_uri(impl_->view, impl_->options.start_url.c_str());
  if (setup) setup();
}

void MainWindow::emit(std::string_view event, std::string_view payload_json) {
  std::weak_ptr<Impl> weak = impl_;
  impl_->queue->post([weak, event = std::string(event), payload = std::string(payload_json)] {
    if (auto impl = weak.lock()) impl->emit(event, payload);
  });
}

void MainWindow::post(std::function<void()> work) { impl_->queue->post(std::move(work)); }

void MainWindow::on_closed(std::function<void()> closed) { impl_->closed = std::move(closed); }

void MainWindow::close() { impl_->close_window(); }

GtkWindow* MainWindow::window() const { return GTK_WINDOW(impl_->window_widget); }

WebKitWebView* MainWindow::web_view() const { return impl_->view; }

const WindowOptions& MainWindow::options() const { return impl_->options; }

}  // namespace app_lib::gtk
