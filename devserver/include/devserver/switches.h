// The stand-in server's switches for client tests: how it signs, which
// status a route answers, how long access tokens live, whether refresh
// tokens rotate, the storage quota, the request log and the mail it would
// send. Each switch is set by a flag of qiro-devserver, by a control route
// under "/_dev/" or directly through Server::switches() in-process.
//
// Thread-safe: the server's worker threads read them while a test sets them.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devserver {

enum class SignatureMode {
  Good,        // signed over the request's nonce
  Bad,         // a signature that does not verify
  Absent,      // no "x-qiro-signature" header
  OtherNonce,  // a valid signature over another nonce (a replayed answer)
};

// "good", "bad", "absent", "other_nonce"; none for another text.
std::optional<SignatureMode> signature_mode_from_text(std::string_view text);

// A status a route answers instead of its own, for `remaining` more requests
// (none: until cleared). An empty body becomes {"error": "injected status"}
// unless `exact_body` is set, which sends the body as given, even empty
// (an empty body of a status of 400 or more still gets the server's own
// error text).
struct StatusOverride {
  int status = 500;
  std::optional<int> remaining;
  std::string body;
  bool exact_body = false;
};

struct LoggedRequest {
  std::string method;
  std::string path;  // without the query
  int status = 0;
  bool had_nonce = false;
  bool had_bearer = false;
  std::string query = {};          // the raw query string, without "?"
  std::string authorization = {};  // the "Authorization" header as sent
  std::string body = {};           // the body when at most kLoggedBodyBytes long
  std::size_t body_bytes = 0;
  std::string body_sha256 = {};    // lower-case hex of the whole body
  static constexpr std::size_t kLoggedBodyBytes = 64 * 1024;
};

// How a route's answers are cut short: the head announces the whole body
// (by Content-Length, or chunked), only the first `after_bytes` are sent and
// the connection closes.
struct BodyCut {
  std::size_t after_bytes = 0;
  bool chunked = false;
};

// A message the server would have mailed: kind "verify" or "reset".
struct OutboxMail {
  std::string kind;
  std::string email;
  std::string token;
};

class Switches {
 public:
  void set_signature_mode(SignatureMode mode);
  SignatureMode signature_mode() const;

  // `route` is "METHOD /path" with the literal path, or the route's
  // template ("GET /api/saved_pages/{uuid}/content").
  void set_status(const std::string& route, StatusOverride override_status);
  void clear_statuses();
  // The override for this request, counting it down; tries the literal path
  // first, then the template.
  std::optional<StatusOverride> take_status(const std::string& literal, const std::string& templ);

  // Access tokens issued from now on expire after this many seconds.
  void set_access_ttl_seconds(std::int64_t seconds);
  std::int64_t access_ttl_seconds() const;
  // Every access token is refused once it has served this many requests
  // (none: no such limit).
  void set_access_request_limit(std::optional<int> requests);
  std::optional<int> access_request_limit() const;

  // On: every refresh answers a new refresh token and refuses the old one
  // from then on. Off (the default): the answer carries no refresh token and
  // the old one stays valid.
  void set_rotate_refresh(bool on);
  bool rotate_refresh() const;

  // Bytes each account may store; none: no quota.
  void set_quota(std::optional<std::uint64_t> bytes);
  std::optional<std::uint64_t> quota() const;

  // Cuts every answer of `route` ("METHOD /path", literal or template) from
  // now on; none stops cutting.
  void set_body_cut(const std::string& route, std::optional<BodyCut> cut);
  std::optional<BodyCut> body_cut(const std::string& literal, const std::string& templ) const;

  void log_request(LoggedRequest entry);
  std::vector<LoggedRequest> requests() const;
  void clear_requests();

  void add_mail(OutboxMail mail);
  std::vector<OutboxMail> outbox() const;

  // Accounts that may use the admin routes, by e-mail, letter case aside.
  void set_admin(const std::string& email, bool admin);
  bool is_admin(const std::string& email) const;

  // What "/api/admin/sentry" answers (a JSON object); none: the error
  // service is not configured there.
  void set_sentry_answer(std::optional<std::string> json);
  std::optional<std::string> sentry_answer() const;

 private:
  mutable std::mutex mutex_;
  SignatureMode signature_mode_ = SignatureMode::Good;
  std::map<std::string, StatusOverride> statuses_;
  std::int64_t access_ttl_seconds_ = 3600;
  std::optional<int> access_request_limit_;
  bool rotate_refresh_ = false;
  std::optional<std::uint64_t> quota_;
  std::map<std::string, BodyCut> cuts_;
  std::vector<LoggedRequest> requests_;
  std::vector<OutboxMail> outbox_;
  std::set<std::string> admins_;  // lower-cased
  std::optional<std::string> sentry_answer_;
};

}  // namespace devserver
