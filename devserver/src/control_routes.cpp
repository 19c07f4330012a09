// The switches under "/_dev/": what client tests change while the server
// runs. The server binds 127.0.0.1 only, so only this machine reaches them.
// Their bodies are small JSON objects (see the README's section).
#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "service.h"

namespace devserver {
namespace {

namespace json = calyra_core::json;

// The members of a control body, checked for type.
struct Body {
  // Holds an object: read_body refuses any other kind of value before it builds a Body.
  nlohmann::json value;

  // The contains test has to come first, since operator[] on a const object must not be given a
  // missing key. A null member counts as not there, and the typed readers below rely on both.
  bool has(const char* key) const { return value.contains(key) && !value[key].is_null(); }
  // A member of the wrong type reads as none, just like an absent one. A handler that must tell
  // the two apart also asks has(), as quota and admin do.
  std::optional<std::string> text(const char* key) const {
    return has(key) && value[key].is_string() ? std::optional(value[key].get<std::string>()) : std::nullopt;
  }
  std::optional<std::int64_t> integer(const char* key) const {
    return has(key) && value[key].is_number_integer() ? std::optional(value[key].get<std::int64_t>()) : std::nullopt;
  }
  std::optional<bool> flag(const char* key) const {
    return has(key) && value[key].is_boolean() ? std::optional(value[key].get<bool>()) : std::nullopt;
  }
};

// A body that is not JSON is answered with the parser's error, and valid JSON of another kind,
// such as an array, with a 400.
std::expected<Body, Answer> read_body(const Call& call) {
  auto value = json::parse_value(call.http.body);
  if (!value) return std::unexpected(Answer(value.error()));
  if (!value->is_object()) return std::unexpected(error_answer(400, "expected a JSON object"));
  return Body{std::move(*value)};
}

Answer bad(std::string_view what) { return error_answer(400, what); }

Reply requests(Service& s, Call&) {
  json::Writer out;
  out.begin_object().key("requests").begin_array();
  for (const LoggedRequest& r : s.switches().requests()) {
    out.begin_object()
        .member("method", r.method)
        .member("path", r.path)
        .key("status").integer(r.status)
        .key("nonce").boolean(r.had_nonce)
        .key("bearer").boolean(r.had_bearer)
        .end_object();
  }
  out.end_array().end_object();
  return json_answer(out.take());
}

Reply clear_requests(Service& s, Call&) {
  s.switches().clear_requests();
  return empty_object();
}

Reply signature(Service& s, Call& call) {
  LET(body, read_body(call));
  // A missing mode becomes the empty text and is left to signature_mode_from_text to judge, so
  // there is one error path for both cases.
  const auto mode = signature_mode_from_text(body.text("mode").value_or(""));
  if (!mode) return std::unexpected(bad("mode must be good, bad, absent or other_nonce"));
  s.switches().set_signature_mode(*mode);
  return empty_object();
}

// Both route and status are needed, and the range test runs before the code is narrowed to int.
// The other members are optional and keep the defaults set in forced when they are absent.
Reply status(Service& s, Call& call) {
  LET(body, read_body(call));
  const auto route = body.text("route");
  const auto code = body.integer("status");
  if (!route || !code || *code < 100 || *code > 599) return std::unexpected(bad("route and status (100-599) are needed"));
  StatusOverride forced{static_cast<int>(*code), std::nullopt, ""};
  if (auto count = body.integer("count")) forced.remaining = static_cast<int>(*count);
  // A string is used as it stands and any other value as compact JSON: "oops" gives the text oops,
  // while {"a": 1} gives {"a":1}. A null leaves the body as it was set above.
  if (body.has("body")) forced.body = body.value["body"].is_string() ? body.value["body"].get<std::string>()
                                                                    : json::to_compact(body.value["body"]);
  if (auto exact = body.flag("exact_body")) forced.exact_body = *exact;
  s.switches().set_status(*route, forced);
  return empty_object();
}

Reply clear_statuses(Service& s, Call&) {
  s.switches().clear_statuses();
  return empty_object();
}

Reply access_tokens(Service& s, Call& call) {
  LET(body, read_body(call));
  if (auto ttl = body.integer("ttl_seconds")) s.switches().set_access_ttl_seconds(*ttl);
  // Asks contains rather than has, because null means something here: it removes the limit, while
  // leaving the member out keeps the current one. So {"ttl_seconds": 5} changes the lifetime
  // alone.
  if (body.value.contains("expire_after_requests")) {
    const auto n = body.integer("expire_after_requests");
    s.switches().set_access_request_limit(n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt);
  }
  return empty_object();
}

Reply refresh_tokens(Service& s, Call& call) {
  LET(body, read_body(call));
  const auto rotate = body.flag("rotate");
  if (!rotate) return std::unexpected(bad("rotate must be true or false"));
  s.switches().set_rotate_refresh(*rotate);
  return empty_object();
}

Reply quota(Service& s, Call& call) {
  LET(body, read_body(call));
  const auto bytes = body.integer("quota_bytes");
  // Tells a wrong value from none: -1 or "10" is refused, 1000 sets the quota, and null or an
  // absent member removes it.
  if (body.has("quota_bytes") && (!bytes || *bytes < 0)) return std::unexpected(bad("quota_bytes must be a count or null"));
  s.switches().set_quota(bytes ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*bytes)) : std::nullopt);
  return empty_object();
}

// Finds the account a control body names by its email and returns the user id. A missing email
// gives 400 and an unknown one 404, while a store failure is passed on as its own answer.
std::expected<std::string, Answer> user_named(Service& s, const Body& body) {
  const auto email = body.text("email");
  if (!email) return std::unexpected(bad("email is needed"));
  auto user = s.store().user_by_email(*email);
  if (!user) return std::unexpected(Answer(user.error()));
  // The outer result says whether the lookup worked, the inner optional whether it found an
  // account; each needs its own test before the id is read.
  if (!*user) return std::unexpected(error_answer(404, "no such user"));
  return (*user)->id;
}

// Stores the operations as given (device id and timestamp included), after
// everything already stored for the user.
Reply inject(Service& s, Call& call) {
  LET(body, read_body(call));
  LET(user_id, user_named(s, body));
  if (!body.value.contains("operations")) return std::unexpected(bad("operations are needed"));
  // read_operation works on a json::Reader, so the parsed value is written back to text and read
  // again. That way injected operations go through the same reader as those in a push request.
  const std::string text = json::to_compact(body.value["operations"]);
  std::vector<calyra_sync::SyncOperation> ops;
  auto read = json::parse(text, [&](json::Reader& in) { return json::assign_list(ops, in, calyra_sync::read_operation); });
  if (!read) return std::unexpected(Answer(read.error()));
  // Reached only when the whole list has been read, so one malformed operation keeps the others
  // from being stored too.
  LET(outcome, s.store().append(user_id, ops, std::nullopt));
  json::Writer out;
  out.begin_object().key("latest_seq").integer(outcome.latest_seq).end_object();
  return json_answer(out.take());
}

Reply outbox(Service& s, Call&) {
  json::Writer out;
  out.begin_object().key("mail").begin_array();
  for (const OutboxMail& m : s.switches().outbox()) {
    out.begin_object().member("kind", m.kind).member("email", m.email).member("token", m.token).end_object();
  }
  out.end_array().end_object();
  return json_answer(out.take());
}

Reply verified(Service& s, Call& call) {
  LET(body, read_body(call));
  LET(user_id, user_named(s, body));
  // Checked after the account lookup, so an unknown email answers 404 even when this member is
  // wrong too.
  const auto flag = body.flag("verified");
  if (!flag) return std::unexpected(bad("verified must be true or false"));
  TRY(s.store().set_verified(user_id, *flag));
  return empty_object();
}

// Makes the address an admin's (or, with "admin": false, no longer one);
// its account may come later.
Reply admin(Service& s, Call& call) {
  LET(body, read_body(call));
  const auto email = body.text("email");
  if (!email || email->empty()) return std::unexpected(bad("email is needed"));
  // Separates a wrong type from an absent member: "yes" is refused, whereas absent or null falls
  // through to value_or and makes the address an admin's.
  if (body.has("admin") && !body.flag("admin")) return std::unexpected(bad("admin must be true or false"));
  s.switches().set_admin(*email, body.flag("admin").value_or(true));
  return empty_object();
}

// The error service's issues "/api/admin/sentry" answers from now on.
Reply sentry(Service& s, Call& call) {
  LET(body, read_body(call));
  if (!body.value.contains("issues") || !body.value["issues"].is_array()) {
    return std::unexpected(bad("an object with org, project and issues is needed"));
  }
  // The whole object is kept, not just the issues, so its other members are part of the stored
  // answer.
  s.switches().set_sentry_answer(json::to_compact(body.value));
  return empty_object();
}

Reply clear_sentry(Service& s, Call&) {
  // None takes back the answer that sentry has set.
  s.switches().set_sentry_answer(std::nullopt);
  return empty_object();
}

}  // namespace

// All of these are public, so a test can change a switch without signing in first. Where a path
// has both a setter and a DELETE, the two are separate entries with separate handlers.
void add_control_routes(Router& router, Service& s) {
  router.add("GET", "/_dev/requests", Access::Public, bound(s, requests));
  router.add("DELETE", "/_dev/requests", Access::Public, bound(s, clear_requests));
  router.add("POST", "/_dev/signature", Access::Public, bound(s, signature));
  router.add("POST", "/_dev/status", Access::Public, bound(s, status));
  router.add("DELETE", "/_dev/status", Access::Public, bound(s, clear_statuses));
  router.add("POST", "/_dev/access-tokens", Access::Public, bound(s, access_tokens));
  router.add("POST", "/_dev/refresh-tokens", Access::Public, bound(s, refresh_tokens));
  router.add("POST", "/_dev/quota", Access::Public, bound(s, quota));
  router.add("POST", "/_dev/inject", Access::Public, bound(s, inject));
  router.add("GET", "/_dev/mail", Access::Public, bound(s, outbox));
  router.add("POST", "/_dev/verified", Access::Public, bound(s, verified));
  router.add("POST", "/_dev/admin", Access::Public, bound(s, admin));
  router.add("POST", "/_dev/sentry", Access::Public, bound(s, sentry));
  router.add("DELETE", "/_dev/sentry", Access::Public, bound(s, clear_sentry));
}

}  // namespace devserver
