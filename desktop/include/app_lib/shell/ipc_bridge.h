// The page's side of the call channel and the texts that travel on it.
//
// The shell injects `bridge_script` at document start into the top frame of
// the application's pages. It defines `window.__QIRO_IPC__`:
//   invoke(command, payload, headers?)  POSTs the call to the application's
//       scheme, qiro://localhost/ipc/<command, every UTF-8 byte
//       percent-encoded>, whatever the page's origin; a byte array
//       (or ArrayBuffer) is sent as the raw body with `headers`, anything
//       else as its JSON text. The call's response is its answer: the
//       command's JSON value as the body, read and parsed by the page itself,
//       resolving on `kResolvedStatus` and rejecting on `kRejectedStatus`;
//       any other status is a refusal whose body is the error text. A body
//       that is not JSON rejects with `kNotJsonText`.
//       An answer settles only once the page has been handed every event
//       the shell sent it before that answer (`kLastEventHeader`), so the
//       page hears what the native side said in the order it said it.
//   callback(fn) → id, uncallback(id)  the handlers events are delivered to,
//       as fn({event, payload, id}) (`event_script`).
//   os                                  "linux".
// It also gives the page a `Notification` whose permission is "granted" and
// whose notifications go to "plugin:notification|notify".
// Nothing here depends on GTK.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace app_lib::shell {

// Where calls are posted, below the application's origin.
inline constexpr std::string_view kIpcPath = "/ipc/";
// Request headers the bridge adds to every call: the call's number, and
// "json" or "raw" for the kind of body. The shell strips both before the
// dispatcher sees the headers.
inline constexpr std::string_view kCallIdHeader = "qiro-call";
inline constexpr std::string_view kPayloadKindHeader = "qiro-payload";
// The statuses of a call's response that carry the command's answer (a JSON
// value) rather than the shell's refusal (plain text).
inline constexpr int kResolvedStatus = 200;
inline constexpr int kRejectedStatus = 422;
// What a call rejects with when its answer's body is not JSON.
inline constexpr std::string_view kNotJsonText = "the reply is not JSON";
// The response header of an answer naming the last event the shell sent
// the page before it (0: none); events are numbered across the window's
// life, so an event meant for an earlier page never stands in for it.
inline constexpr std::string_view kLastEventHeader = "Qiro-Last-Event";

// The script that defines `window.__QIRO_IPC__`; it does nothing on a page
// whose origin is not `app_origin`, so a foreign page never gets the channel.
std::string bridge_script(std::string_view app_origin);

// The command named by a call's URL ("qiro://localhost/ipc/add%5Ftask" →
// "add_task"), every escape decoded; nothing when the URL is no call.
std::optional<std::string> command_of_call_url(std::string_view url);

// "scheme://host[:port]" of an absolute URL, lower-cased scheme and host as
// the web view writes them; "" when `url` has none.
std::string origin_of(std::string_view url);

// The script that hands event number `number`, `event` (with the
// listener's number `event_id` and JSON `payload`), to each of `handlers`
// (pairs of event_id and handler), in order, and then marks it delivered
// even when a handler throws, which lets the answers waiting on it settle.
std::string event_script(std::uint64_t number, std::string_view event, std::string_view payload_json,
                         std::span<const std::pair<std::uint64_t, std::uint64_t>> handlers);

}  // namespace app_lib::shell
