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

class Service {
 public:
  Service(Options options, std::unique_ptr<Store> store, JwtKey key)
      : options_(std::move(options)), store_(std::move(store)), key_(key) {}

  const Options& options() const { return options_; }
  Store& store() { return *store_; }
  Switches& switches() { return switches_; }
  const std::string& base_url() const { return base_url_; }
  void set_base_url(std::string url) { base_url_ = std::move(url); }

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

 private:
  Options options_;
  std::unique_ptr<Store> store_;
  JwtKey key_;
  Switches switches_;
  std::string base_url_;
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

}  // namespace devserver
