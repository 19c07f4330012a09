/*
 * Answers plugin commands sent to the GTK shell, covering events, dialogs, notifications, opening
 * links and files, and facts about the system, the application and its window.
 * answer_plugin_command looks the command up in a fixed table, turns the payload into a JSON
 * object and passes it to the matching handler. Handlers read arguments through text_arg and
 * number_arg, then finish through the IpcReply, either with answer, which serialises a result, or
 * with a rejection message. The table is the only state kept here: window facts are read from GTK
 * on each request, and event listeners are handed to the PluginHost.
 */
#include "app_lib/gtk/shell_plugins.h"

#include <clocale>
#include <functional>
#include <unordered_map>

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include "app_lib/gtk/system_services.h"
#include "app_lib/shell/app_config.h"
#include "app_lib/shell/capability.h"

namespace app_lib::gtk {
namespace {

using nlohmann::json;
using shell::IpcReply;

using Handler = void (*)(PluginHost&, const json&, const IpcReply&);

// The replace handler turns invalid UTF-8 into U+FFFD. With the default handler dump would throw
// on such bytes, and the command would get no answer.
void answer(const IpcReply& reply, const json& value) {
  reply.resolve(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// A missing key, a value of another type and an empty string all come back as "", so callers that
// need the key test for empty and cannot tell these cases apart.
std::string text_arg(const json& args, const char* key) {
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The JSON parser stores non-negative integers as unsigned, so 7 is accepted, while -1, 7.0 and
// "7" give nullopt just like a missing key. Zero is a valid value, which is why the result is an
// optional.
std::optional<std::uint64_t> number_arg(const json& args, const char* key) {
  auto found = args.find(key);
  if (found == args.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

void reject_missing(const IpcReply& reply, std::string_view key) {
  reply.reject("missing required key " + std::string(key));
}

// --- event

void event_listen(PluginHost& host, const json& args, const IpcReply& reply) {
  // Both keys are checked before the host is called, so a rejected request registers nothing.
  // Whatever listen returns is sent back as the result.
  std::string event = text_arg(args, "event");
  auto handler = number_arg(args, "handler");
  if (event.empty()) return reject_missing(reply, "event");
  if (!handler) return reject_missing(reply, "handler");
  answer(reply, host.listen(std::move(event), *handler));
}

void event_unlisten(PluginHost& host, const json& args, const IpcReply& reply) {
  auto event_id = number_arg(args, "eventId");
  if (!event_id) return reject_missing(reply, "eventId");
  host.unlisten(*event_id);
  answer(reply, nullptr);
}

// Serves both emit and emit_to, and reads only the event name and the payload.
void event_emit(PluginHost& host, const json& args, const IpcReply& reply) {
  std::string event = text_arg(args, "event");
  if (event.empty()) return reject_missing(reply, "event");
  auto payload = args.find("payload");
  // The payload is passed on as JSON text, not as a plain value: the string hi arrives with its
  // quotes, and a missing payload becomes the text null.
  host.emit(event, payload == args.end() ? "null" : payload->dump(-1, ' ', false, json::error_handler_t::replace));
  answer(reply, nullptr);
}

// --- dialog

void dialog_message(PluginHost& host, const json& args, const IpcReply& reply) {
  std::string buttons = text_arg(args, "buttons");
  std::string title = text_arg(args, "title");
  // An empty title falls back to the product name. The lambda copies reply because the parameter
  // is only a reference, which may be gone by the time the user closes the box and the answer is
  // sent.
  show_message_box(host.window(), title.empty() ? std::string(shell::kProductName) : title,
                   text_arg(args, "message"), kind_named(text_arg(args, "kind")), buttons_named(buttons),
                   [reply](bool confirmed) { answer(reply, confirmed); });
}

// --- notification: the application's origin holds the permission.

void notification_granted(PluginHost&, const json&, const IpcReply& reply) { answer(reply, true); }
void notification_state(PluginHost&, const json&, const IpcReply& reply) { answer(reply, "granted"); }
// Unlike notification_state, which answers with the bare string, this command answers with an
// object holding the state under "display".
void notification_permissions(PluginHost&, const json&, const IpcReply& reply) {
  answer(reply, json{{"display", "granted"}});
}
void notification_empty_list(PluginHost&, const json&, const IpcReply& reply) { answer(reply, json::array()); }
void notification_nothing(PluginHost&, const json&, const IpcReply& reply) { answer(reply, nullptr); }

void notification_show(PluginHost& host, const json& args, const IpcReply& reply) {
  // The fields may sit under "options" or directly in args. contains must come first, because
  // operator[] on a const object may not be used with an absent key. Both branches are references
  // into args, so nothing is copied.
  const json& options = args.contains("options") && args["options"].is_object() ? args["options"] : args;
  std::string title = text_arg(options, "title");
  // Without an application from the host or a GLib default there is nothing to send through; the
  // notification is then skipped and the command still answers null.
  GApplication* application = host.application() ? host.application() : g_application_get_default();
  if (application) {
    GNotification* notification = g_notification_new(title.c_str());
    std::string body = text_arg(options, "body");
    if (!body.empty()) g_notification_set_body(notification, body.c_str());
    // With a null id, a later notification does not replace this one. Sending does not take over
    // our reference, so it is released afterwards.
    g_application_send_notification(application, nullptr, notification);
    g_object_unref(notification);
  }
  answer(reply, nullptr);
}

// --- opener

void opener_open_url(PluginHost&, const json& args, const IpcReply& reply) {
  std::string url = text_arg(args, "url");
  // The check has to run before open_uri, so that a refused URL never reaches the desktop. Either
  // step's error text becomes the rejection.
  if (auto allowed = shell::check_open_url(url); !allowed) return reply.reject(allowed.error());
  if (auto opened = open_uri(url); !opened) return reply.reject(opened.error());
  answer(reply, nullptr);
}

// Accepts a single "path", a "paths" array or both, with the single one first. Items that are not
// strings are skipped: path "/a" with paths ["/b", 3] reveals /a and then /b. Only an empty final
// list counts as a missing key.
void opener_reveal(PluginHost&, const json& args, const IpcReply& reply) {
  std::vector<std::string> paths;
  if (auto path = text_arg(args, "path"); !path.empty()) paths.push_back(path);
  if (auto list = args.find("paths"); list != args.end() && list->is_array())
    for (const auto& item : *list)
      if (item.is_string()) paths.push_back(item.get<std::string>());
  if (paths.empty()) return reject_missing(reply, "path");
  // Stops at the first failure, so paths earlier in the list may already have been shown when the
  // command is rejected.
  for (const auto& path : paths)
    if (auto shown = reveal_path(path); !shown) return reply.reject(shown.error());
  answer(reply, nullptr);
}

// --- os

std::string machine() {
  utsname name{};
  if (::uname(&name) != 0) return "unknown";
  return name.machine;
}

// os_version reports this kernel release, not a distribution version, and gives an empty string if
// uname fails.
std::string kernel_release() {
  utsname name{};
  if (::uname(&name) != 0) return "";
  return name.release;
}

// "en_GB.UTF-8" → "en-GB"; nothing for the C locale.
json locale_tag() {
  // GLib owns this list, ordered by preference, so the first name is copied before it is edited.
  const char* const* names = g_get_language_names();
  if (!names || !names[0] || std::string_view(names[0]) == "C") return nullptr;
  std::string tag = names[0];
  // Cuts at the encoding or the modifier, whichever comes first: "de_DE@euro" becomes "de_DE" here
  // and "de-DE" after the loop. With neither present, find_first_of returns npos and the whole
  // name stays.
  tag = tag.substr(0, tag.find_first_of(".@"));
  for (char& c : tag)
    if (c == '_') c = '-';
  return tag;
}

void os_platform(PluginHost&, const json&, const IpcReply& reply) { answer(reply, "linux"); }
void os_family(PluginHost&, const json&, const IpcReply& reply) { answer(reply, "unix"); }
void os_arch(PluginHost&, const json&, const IpcReply& reply) { answer(reply, machine()); }
void os_exe_extension(PluginHost&, const json&, const IpcReply& reply) { answer(reply, ""); }
void os_locale(PluginHost&, const json&, const IpcReply& reply) { answer(reply, locale_tag()); }
void os_version(PluginHost&, const json&, const IpcReply& reply) { answer(reply, kernel_release()); }

// --- app

void app_name(PluginHost&, const json&, const IpcReply& reply) { answer(reply, shell::kProductName); }
void app_version(PluginHost&, const json&, const IpcReply& reply) { answer(reply, shell::kVersion); }
void app_identifier(PluginHost&, const json&, const IpcReply& reply) { answer(reply, shell::kAppIdentifier); }
void app_bundle_type(PluginHost&, const json&, const IpcReply& reply) { answer(reply, nullptr); }
void app_single_window(PluginHost&, const json&, const IpcReply& reply) { answer(reply, false); }
void app_nothing(PluginHost&, const json&, const IpcReply& reply) { answer(reply, nullptr); }

// --- window and webview: facts of the one window

GdkWindowState window_flags(PluginHost& host) {
  // The GdkWindow exists only once the widget is realized. Before that no flags are set, so the
  // maximized, minimized and fullscreen queries all answer false.
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(host.window()));
  return window ? gdk_window_get_state(window) : GdkWindowState(0);
}

int scale(PluginHost& host) { return gtk_widget_get_scale_factor(GTK_WIDGET(host.window())); }

// GTK measures in logical pixels, so both sides are multiplied by the integer scale factor: 800 by
// 600 at scale 2 is reported as 1600 by 1200. The inner, outer and webview size commands all use
// this result.
json physical_size(PluginHost& host) {
  int width = 0, height = 0;
  gtk_window_get_size(host.window(), &width, &height);
  return {{"width", width * scale(host)}, {"height", height * scale(host)}};
}

// Converts like physical_size, so positions and sizes share one unit: (10, 20) at scale 2 becomes
// (20, 40).
json physical_position(PluginHost& host) {
  int x = 0, y = 0;
  gtk_window_get_position(host.window(), &x, &y);
  return {{"x", x * scale(host)}, {"y", y * scale(host)}};
}

void window_title(PluginHost& host, const json&, const IpcReply& reply) {
  // GTK returns NULL when no title was set, and a JSON string cannot be built from a null pointer,
  // hence the empty string.
  const char* title = gtk_window_get_title(host.window());
  answer(reply, title ? title : "");
}
void window_maximized(PluginHost& host, const json&, const IpcReply& reply) {
  answer(reply, (window_flags(host) & GDK_WINDOW_STATE_MAXIMIZED) != 0);
}
void window_minimized(PluginHost& host, const json&, const IpcReply& reply) {
  answer(reply, (window_flags(host) & GDK_WINDOW_STATE_ICONIFIED) != 0);
}
void window_fullscreen(PluginHost& host, const json&, const IpcReply& reply) {
  answer(reply, (window_flags(host) & GDK_WINDOW_STATE_FULLSCREEN) != 0);
}
void window_focused(PluginHost& host, const json&, const IpcReply& reply) {
  answer(reply, gtk_window_is_active(host.window()) != FALSE);
}
void window_visible(PluginHost& host, const json&, const IpcReply& reply) {
  answer(reply, gtk_widget_get_visible(GTK_WIDGET(host.window())) != FALSE);
}
void window_decorated(PluginHost& host, const json&, const IpcReply& reply) {
  answer(reply, gtk_window_get_decorated(host.window()) != FALSE);
}
void window_resizable(PluginHost& host, const json&, const IpcReply& reply) {
  answer(reply, gtk_window_get_resizable(host.window()) != FALSE);
}
void window_yes(PluginHost&, const json&, const IpcReply& reply) { answer(reply, true); }
void window_no(PluginHost&, const json&, const IpcReply& reply) { answer(reply, false); }
void window_size(PluginHost& host, const json&, const IpcReply& reply) { answer(reply, physical_size(host)); }
void window_position(PluginHost& host, const json&, const IpcReply& reply) { answer(reply, physical_position(host)); }
void window_scale(PluginHost& host, const json&, const IpcReply& reply) { answer(reply, scale(host)); }
void window_theme(PluginHost&, const json&, const IpcReply& reply) { answer(reply, nullptr); }
// The label "main" must stay the same as the one in webview_all, which names this window as the
// owner of its webview.
void window_all(PluginHost&, const json&, const IpcReply& reply) { answer(reply, json::array({"main"})); }
void window_toggle_maximize(PluginHost& host, const json&, const IpcReply& reply) {
  // The direction comes from the current GDK state. GTK only asks the window manager for the
  // change, and the reply does not wait for it, so is_maximized may still give the old value right
  // afterwards.
  if (window_flags(host) & GDK_WINDOW_STATE_MAXIMIZED)
    gtk_window_unmaximize(host.window());
  else
    gtk_window_maximize(host.window());
  answer(reply, nullptr);
}
void webview_all(PluginHost&, const json&, const IpcReply& reply) {
  answer(reply, json::array({json{{"label", "main"}, {"windowLabel", "main"}}}));
}

// Built once, on the first call. The string_view keys point at literals, which live as long as the
// program; a key made from a temporary string would dangle. Several commands may share a handler,
// but a repeated key would be silently ignored after its first entry.
const std::unordered_map<std::string_view, Handler>& handlers() {
  static const std::unordered_map<std::string_view, Handler> table = {
      {"plugin:event|listen", event_listen},
      {"plugin:event|unlisten", event_unlisten},
      {"plugin:event|emit", event_emit},
      {"plugin:event|emit_to", event_emit},
      {"plugin:dialog|message", dialog_message},
      {"plugin:notification|is_permission_granted", notification_granted},
      {"plugin:notification|request_permission", notification_state},
      {"plugin:notification|permission_state", notification_state},
      {"plugin:notification|check_permissions", notification_permissions},
      {"plugin:notification|notify", notification_show},
      {"plugin:notification|show", notification_show},
      {"plugin:notification|get_active", notification_empty_list},
      {"plugin:notification|get_pending", notification_empty_list},
      {"plugin:notification|list_channels", notification_empty_list},
      {"plugin:notification|batch", notification_nothing},
      {"plugin:notification|cancel", notification_nothing},
      {"plugin:notification|create_channel", notification_nothing},
      {"plugin:notification|delete_channel", notification_nothing},
      {"plugin:notification|register_action_types", notification_nothing},
      {"plugin:notification|register_listener", notification_nothing},
      {"plugin:notification|remove_active", notification_nothing},
      {"plugin:opener|open_url", opener_open_url},
      {"plugin:opener|reveal_item_in_dir", opener_reveal},
      {"plugin:os|platform", os_platform},
      {"plugin:os|os_type", os_platform},
      {"plugin:os|family", os_family},
      {"plugin:os|arch", os_arch},
      {"plugin:os|exe_extension", os_exe_extension},
      {"plugin:os|locale", os_locale},
      {"plugin:os|version", os_version},
      {"plugin:app|name", app_name},
      {"plugin:app|version", app_version},
      {"plugin:app|shell_version", app_version},
      {"plugin:app|identifier", app_identifier},
      {"plugin:app|bundle_type", app_bundle_type},
      {"plugin:app|supports_multiple_windows", app_single_window},
      {"plugin:app|register_listener", app_nothing},
      {"plugin:app|remove_listener", app_nothing},
      {"plugin:window|title", window_title},
      {"plugin:window|is_maximized", window_maximized},
      {"plugin:window|is_minimized", window_minimized},
      {"plugin:window|is_fullscreen", window_fullscreen},
      {"plugin:window|is_focused", window_focused},
      {"plugin:window|is_visible", window_visible},
      {"plugin:window|is_decorated", window_decorated},
      {"plugin:window|is_resizable", window_resizable},
      {"plugin:window|is_closable", window_yes},
      {"plugin:window|is_maximizable", window_yes},
      {"plugin:window|is_minimizable", window_yes},
      {"plugin:window|is_enabled", window_yes},
      {"plugin:window|is_always_on_top", window_no},
      {"plugin:window|inner_size", window_size},
      {"plugin:window|outer_size", window_size},
      {"plugin:window|inner_position", window_position},
      {"plugin:window|outer_position", window_position},
      {"plugin:window|scale_factor", window_scale},
      {"plugin:window|theme", window_theme},
      {"plugin:window|get_all_windows", window_all},
      {"plugin:window|internal_toggle_maximize", window_toggle_maximize},
      {"plugin:webview|get_all_webviews", webview_all},
      {"plugin:webview|webview_size", window_size},
      {"plugin:webview|webview_position", window_position},
  };
  return table;
}

}  // namespace

// An unknown command is rejected before its payload is parsed. The parsed args last only for this
// call, so a handler that finishes later must copy what it still needs.
void answer_plugin_command(PluginHost& host, std::string_view command, std::string_view payload_json,
                           const IpcReply& reply) {
  auto found = handlers().find(command);
  if (found == handlers().end())
    return reply.reject("Command " + std::string(command) + " is not available on Linux");
  // With exceptions off, malformed text yields a discarded value instead of throwing. That, like
  // an array or a bare number, is replaced by an empty object, so handlers can rely on receiving
  // an object: commands without arguments still work, and the others report their missing key.
  json args = json::parse(payload_json, nullptr, false);
  if (!args.is_object()) args = json::object();
  found->second(host, args, reply);
}

}  // namespace app_lib::gtk
