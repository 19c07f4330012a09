// What every route module shares: the state, the switches, the secrets and
// the few steps several routes take (issuing a session, checking an access
// token, recording what the server changes itself as operations of device
// "server").
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "answer.h"
#include "credentials.h"
#include "devserver/server.h"
#include "devserver/switches.h"
#include "router.h"
#include "store.h"

namespace devserver {

inline constexpr std::string_view kServerDevice = "server";

// The feature flags this server knows, in the order it lists them.
struct FlagInfo {
  std::string flag;
  std::string description;
};

class Service {
 public:
  Service(Options options, std::unique_ptr<Store> store, JwtKey key);

  const Options& options() const { return options_; }
  Store& store() { return *store_; }
  Switches& switches() { return switches_; }
  const std::string& base_url() const { return base_url_; }
  void set_base_url(std::string url) { base_url_ = std::move(url); }
  // Seconds since the server started.
  std::int64_t uptime_seconds() const;

  // Whether the user may use the admin routes (a failed read: no).
  bool is_admin(const std::string& user_id);

  // Hands a verification or reset mail to the outbox and records it in the
  // mail queue as sent.
  StoreResult<void> send_mail(const std::string& user_id, OutboxMail mail);

  // The known flags: the built-in ones, then any other the options name.
  const std::vector<FlagInfo>& flag_catalogue() const { return flags_; }
  const FlagInfo* flag_info(const std::string& flag) const;
  // The flags on for the user, in catalogue order.
  StoreResult<std::vector<std::string>> flags_of(const std::string& user_id);

  // {"access_token":…,"refresh_token":…} for a new session of the user.
  Reply new_session(const std::string& user_id);
  std::string new_access_token(const std::string& user_id);

  // The user of the request's bearer token, counting the use against the
  // access-token request limit; a 401 answer when there is none.
  Reply authorise(Call& call);

  // Stores operations the server makes itself (device "server", the
  // server's clock, in order) and answers the new latest sequence number.
  StoreResult<std::int64_t> record_server_ops(const std::string& user_id, std::vector<calyra_sync::SyncOperation> ops);

  // A one-time ticket of `kind` for the user; answers the plain token.
  StoreResult<std::string> issue_ticket(const std::string& user_id, const std::string& kind,
                                        const std::string& subject, std::int64_t lifetime_seconds);
  // {"token":…,"expiresAt":…} of a new ticket: what a browser adds as "ct"
  // to an address it opens without the bearer token.
  Reply ticket_answer(const std::string& user_id, const std::string& kind, const std::string& subject,
                      std::int64_t lifetime_seconds);
  // A download or a new tab cannot send the bearer token: the request's "ct"
  // ticket of `kind` for `subject` stands in for it and is used up. Without
  // "ct" the bearer token decides as for any route.
  Reply authorise_by_ticket(Call& call, const std::string& kind, const std::string& subject);

 private:
  Options options_;
  std::unique_ptr<Store> store_;
  JwtKey key_;
  Switches switches_;
  std::string base_url_;
  std::int64_t started_at_ = 0;
  std::vector<FlagInfo> flags_;
  std::mutex uses_mutex_;
  std::map<std::string, int> token_uses_;  // jti -> requests served
};

// What the mail service does with a pushed batch: sends the drafts queued
// for sending (mail_routes.cpp).
StoreResult<void> after_push(Service& s, const std::string& user_id, const std::vector<calyra_sync::SyncOperation>& ops);

// Why the server refuses a pushed or imported operation whose compact JSON
// is `size` bytes long; none when it takes it (sync_routes.cpp).
std::optional<std::string> refusal_of(const calyra_sync::SyncOperation& op, std::size_t size);

// A route handler that calls f(service, call).
inline Handler bound(Service& s, Reply (*f)(Service&, Call&)) {
  return [&s, f](Call& call) { return f(s, call); };
}

// Route modules: each adds its routes to the table.
void add_auth_routes(Router& router, Service& service);
void add_account_routes(Router& router, Service& service);
void add_sync_routes(Router& router, Service& service);
void add_page_routes(Router& router, Service& service);
void add_mail_routes(Router& router, Service& service);
void add_control_routes(Router& router, Service& service);
void add_admin_routes(Router& router, Service& service);

// An error report of the server's own, for an answer of 500 that a route
// gave (not one a switch forced).
void record_server_error(Service& s, const std::string& user_id, const std::string& route, const Answer& answer);

}  // namespace devserver
