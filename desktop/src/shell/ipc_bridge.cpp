/*
 * Builds the scripts the shell runs in the page and reads the URLs the page sends back. The bridge
 * script is a template whose @NAME@ markers are filled with the shell's own constants, so page and
 * shell agree on statuses, header name and origins. A call travels as a POST to a URL with the
 * command's name percent-encoded in the path, which is decoded here. Events go the other way, as
 * small scripts that call into the object the bridge script installed, so they do nothing in a
 * page where it is absent.
 */
#include "app_lib/shell/ipc_bridge.h"

#include <fmt/format.h>

#include "app_lib/shell/app_config.h"
#include "app_lib/shell/asset_protocol.h"
#include "app_lib/shell/ipc_call.h"

namespace app_lib::shell {
namespace {

// The page's half of the channel. Kept small and self-contained: it runs
// before any script of the page and must not depend on anything of it.
constexpr std::string_view kBridgeTemplate = R"JS((function () {
  "use strict";
  var ORIGIN = @ORIGIN@;
  var CHANNEL = @CHANNEL@;
  var RESOLVED = @RESOLVED@;
  var REJECTED = @REJECTED@;
  var LAST_EVENT = @LAST_EVENT@;
  var NOT_JSON = @NOT_JSON@;
  if (window.top !== window || window.__QIRO_IPC__ !== undefined) return;
  if (location.protocol + "//" + location.host !== ORIGIN) return;
  var nextCall = 1;
  var nextCallback = 1;
  var callbacks = new Map();
  var HEX = "0123456789ABCDEF";
  function encodeName(name) {
    var bytes = new TextEncoder().encode(String(name));
    var out = "";
    for (var i = 0; i < bytes.length; i++) {
      var b = bytes[i];
      var c = String.fromCharCode(b);
      if (/[A-Za-z0-9\-._~]/.test(c)) out += c;
      else out += "%" + HEX[b >> 4] + HEX[b & 15];
    }
    return out;
  }
  function isBytes(value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  }
  // Events are numbered by the shell. An answer names the last event sent
  // before it and settles only once that one has been handed on: the two
  // travel on different roads, and the page must not hear an answer before
  // what the native side said ahead of it.
  var lastEvent = 0;
  var afterEvents = [];
  function whenDelivered(number, settle) {
    if (number <= lastEvent) return settle();
    afterEvents.push({ number: number, settle: settle });
  }
  function delivered(number) {
    if (number > lastEvent) lastEvent = number;
    var due = afterEvents.filter(function (waiting) { return waiting.number <= lastEvent; });
    afterEvents = afterEvents.filter(function (waiting) { return waiting.number > lastEvent; });
    due.forEach(function (waiting) { waiting.settle(); });
  }
  // The answer is the call's own response: the command's JSON value as the
  // body, resolving on RESOLVED and rejecting on REJECTED; any other status
  // is the shell refusing the call, its body the error text.
  function answer(response, resolve, reject) {
    if (response.status !== RESOLVED && response.status !== REJECTED) return response.text().then(reject);
    var after = Number(response.headers.get(LAST_EVENT)) || 0;
    return response.json().then(function (value) {
      whenDelivered(after, function () {
        if (response.status === RESOLVED) resolve(value);
        else reject(value);
      });
    }, function () { reject(NOT_JSON); });
  }
  function invoke(command, payload, headers) {
    return new Promise(function (resolve, reject) {
      var sent = {};
      var body;
      if (headers) for (var key in headers) sent[key] = String(headers[key]);
      if (isBytes(payload)) {
        body = payload;
        sent["Qiro-Payload"] = "raw";
      } else {
        body = JSON.stringify(payload === undefined ? {} : payload);
        sent["Content-Type"] = "application/json";
        sent["Qiro-Payload"] = "json";
      }
      sent["Qiro-Call"] = String(nextCall++);
      fetch(CHANNEL + "/ipc/" + encodeName(command), { method: "POST", body: body, headers: sent })
        .then(function (response) { return answer(response, resolve, reject); })
        .catch(function (error) { reject(String(error)); });
    });
  }
  function callback(fn) {
    var id = nextCallback++;
    callbacks.set(id, fn);
    return id;
  }
  function uncallback(id) { callbacks.delete(id); }
  function deliver(handler, message) {
    var fn = callbacks.get(handler);
    if (fn) fn(message);
  }
  // This web view keeps the notification permission of a custom-scheme
  // origin at "default" and denies requests, so the page's Notification is
  // the shell's: granted, and shown by the notification plugin.
  function ShellNotification(title, options) {
    invoke("plugin:notification|notify", {
      title: String(title), body: options && options.body !== undefined ? String(options.body) : ""
    }).catch(function () {});
  }
  ShellNotification.permission = "granted";
  ShellNotification.requestPermission = function (done) {
    if (typeof done === "function") done("granted");
    return Promise.resolve("granted");
  };
  ShellNotification.prototype.close = function () {};
  Object.defineProperty(window, "Notification", { value: ShellNotification, writable: true, configurable: true });
  Object.defineProperty(window, "__QIRO_IPC__", {
    value: Object.freeze({
      invoke: invoke, callback: callback, uncallback: uncallback, os: "linux",
      __deliver: deliver, __delivered: delivered
    }),
    writable: false, configurable: false, enumerable: false
  });
})();
)JS";

}  // namespace

// Each marker stands once in the template, and the number passed to replace is the marker's full
// length: 8 for @ORIGIN@, 12 for @LAST_EVENT@. A wrong length would leave part of the marker
// behind or eat the semicolon after it, and a marker missing from the template makes replace throw
// std::out_of_range. Texts go through json_string, which supplies the quotes and escapes of a
// script literal.
std::string bridge_script(std::string_view app_origin) {
  std::string script(kBridgeTemplate);
  script.replace(script.find("@ORIGIN@"), 8, json_string(app_origin));
  // Only the application's scheme takes calls, also from a development
  // server's page.
  script.replace(script.find("@CHANNEL@"), 9, json_string(kAppOrigin));
  // The statuses go in as bare digits because the page compares them with response.status by
  // strict equality, where a quoted number would never match.
  script.replace(script.find("@RESOLVED@"), 10, std::to_string(kResolvedStatus));
  script.replace(script.find("@REJECTED@"), 10, std::to_string(kRejectedStatus));
  script.replace(script.find("@LAST_EVENT@"), 12, json_string(kLastEventHeader));
  script.replace(script.find("@NOT_JSON@"), 10, json_string(kNotJsonText));
  return script;
}

// Gives the command's name from a call's URL, or nothing when the URL has no "://", no path, or a
// path outside kIpcPath. The page's encodeName is the counterpart: it sends
// "plugin:notification|notify" as "plugin%3Anotification%7Cnotify", and decoding restores the
// colon and the bar.
std::optional<std::string> command_of_call_url(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::nullopt;
  // The search starts past the "://", whose own slashes would otherwise be taken for the start of
  // the path.
  auto path_start = url.find('/', scheme_end + 3);
  if (path_start == std::string_view::npos) return std::nullopt;
  std::string_view path = url.substr(path_start);
  // The query and fragment are cut before decoding, so a question mark belonging to the name, sent
  // as %3F, stays in it. With neither present, find_first_of gives npos and the whole path is
  // kept.
  path = path.substr(0, path.find_first_of("?#"));
  if (!path.starts_with(kIpcPath)) return std::nullopt;
  return percent_decode(path.substr(kIpcPath.size()));
}

std::string origin_of(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return "";
  auto authority_end = url.find_first_of("/?#", scheme_end + 3);
  std::string origin(url.substr(0, authority_end));
  // ASCII letters only: std::tolower follows the user's locale, and a
  // Turkish one gives the I of "QIRO" no plain small i.
  for (char& c : origin)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return origin;
}

// Each pair in `handlers` is the event id first, then the page's callback id: {3, 12} becomes
// i.__deliver(12,{event:...,payload:...,id:3}). The payload is pasted in as it stands and becomes
// part of the script, so it must already be valid JSON; only the event's name is quoted here.
std::string event_script(std::uint64_t number, std::string_view event, std::string_view payload_json,
                         std::span<const std::pair<std::uint64_t, std::uint64_t>> handlers) {
  std::string script = "(function(){var i=window.__QIRO_IPC__;if(!i)return;try{";
  for (auto [event_id, handler] : handlers)
    script += fmt::format("i.__deliver({},{{event:{},payload:{},id:{}}});", handler, json_string(event),
                          payload_json, event_id);
  // The finally block reports the number even when a handler throws, which skips the handlers
  // after it. Without that report, answers waiting for this event would stay unsettled until a
  // later one arrived. An empty handler list still reports its number for the same reason.
  script += fmt::format("}}finally{{i.__delivered({});}}}})();", number);
  return script;
}

}  // namespace app_lib::shell
