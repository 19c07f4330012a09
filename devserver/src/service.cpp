#include "service.h"

#include "calyra_core/json/writer.h"
#include "calyra_core/uuid.h"

namespace devserver {

std::string Service::new_access_token(const std::string& user_id) {
  AccessClaims claims{user_id, unix_now() + switches_.access_ttl_seconds(), calyra_core::new_uuid()};
  return issue_access_token(key_, claims);
}

Reply Service::new_session(const std::string& user_id) {
  const std::string refresh = new_secret_token();
  TRY(store_->add_refresh_token(token_digest(refresh), user_id));
  calyra_core::json::Writer out;
  out.begin_object().member("access_token", new_access_token(user_id)).member("refresh_token", refresh).end_object();
  return json_answer(out.take());
}

Reply Service::authorise(Call& call) {
  static const std::string kPrefix = "Bearer ";
  const std::string header = call.http.get_header_value("Authorization");
  const Answer refused = error_answer(401, "invalid or expired access token");
  if (!header.starts_with(kPrefix)) return std::unexpected(refused);
  const auto claims = read_access_token(key_, std::string_view(header).substr(kPrefix.size()));
  if (!claims || claims->expires_at < unix_now()) return std::unexpected(refused);
  if (const auto limit = switches_.access_request_limit()) {
    std::lock_guard lock(uses_mutex_);
    int& uses = token_uses_[claims->token_id];
    if (uses >= *limit) return std::unexpected(refused);
    ++uses;
  }
  LET(user, store_->user_by_id(claims->user_id));
  if (!user) return std::unexpected(refused);
  call.user_id = claims->user_id;
  call.access_token_id = claims->token_id;
  return Answer{};
}

StoreResult<std::int64_t> Service::record_server_ops(const std::string& user_id,
                                                     std::vector<calyra_sync::SyncOperation> ops) {
  LET(now, store_->now_timestamp());
  for (auto& op : ops) {
    op.seq.reset();
    op.device_id = kServerDevice;
    if (op.timestamp.empty()) op.timestamp = now;
  }
  LET(outcome, store_->append(user_id, ops, std::nullopt));
  return outcome.latest_seq;
}

StoreResult<std::string> Service::issue_ticket(const std::string& user_id, const std::string& kind,
                                               const std::string& subject, std::int64_t lifetime_seconds) {
  std::string token = new_secret_token();
  TRY(store_->add_ticket(token_digest(token), user_id, kind, subject, unix_now() + lifetime_seconds));
  return token;
}

}  // namespace devserver
