/*
 * Holds the steps that several route modules share: sessions, bearer tokens, one-time tickets,
 * flags, outgoing mail and the server's own operations. new_session() and issue_ticket() hand out
 * a secret in plain text and store only its digest, while access tokens are made and read with
 * key_ alone. Handlers learn the caller from call.user_id, which authorise() or
 * authorise_by_ticket() sets. Token lifetime and request limit are read from switches_ at each
 * use, so a change takes effect without a restart.
 */
#include "service.h"

#include <algorithm>

#include "calyra_core/json/writer.h"
#include "calyra_core/uuid.h"

namespace devserver {

namespace {

constexpr std::string_view kBuiltInFlags[][2] = {
    {"email", "The mail module: connecting mail accounts, reading and sending mail."},
};

}  // namespace

Service::Service(Options options, std::unique_ptr<Store> store, JwtKey key)
    : options_(std::move(options)), store_(std::move(store)), key_(key), started_at_(unix_now()) {
  for (const auto& [flag, description] : kBuiltInFlags) flags_.push_back({std::string(flag), std::string(description)});
  for (const std::string& flag : options_.flags) {
    // Skips an empty name and one already in the list, so naming email in the options does not
    // list it twice.
    if (!flag.empty() && !flag_info(flag)) flags_.push_back({flag, "Named at the server's start."});
  }
  for (const std::string& email : options_.admin_emails) switches_.set_admin(email, true);
}

std::int64_t Service::uptime_seconds() const { return unix_now() - started_at_; }

bool Service::is_admin(const std::string& user_id) {
  const auto user = store_->user_by_id(user_id);
  return user && *user && switches_.is_admin((*user)->email);
}

StoreResult<void> Service::send_mail(const std::string& user_id, OutboxMail mail) {
  const std::string kind = mail.kind == "verify" ? "verify_email" : mail.kind == "reset" ? "reset_password" : mail.kind;
  // The job is recorded as pending before the mail goes out, so a failed write here leaves no mail
  // in the outbox.
  LET(job, store_->add_mail_job(user_id, MailJob{0, kind, mail.email, std::nullopt, "pending", 0, std::nullopt, ""}));
  switches_.add_mail(std::move(mail));
  return store_->finish_mail_job(job, true, std::nullopt);
}

const FlagInfo* Service::flag_info(const std::string& flag) const {
  for (const FlagInfo& info : flags_) {
    if (info.flag == flag) return &info;
  }
  return nullptr;
}

StoreResult<std::vector<std::string>> Service::flags_of(const std::string& user_id) {
  std::vector<std::string> on;
  for (const FlagInfo& info : flags_) {
    LET(for_all, store_->flag_for_all(info.flag));
    bool listed = false;
    // The list of single users matters only while the flag is off for everyone.
    if (!for_all) {
      LET(users, store_->flag_users(info.flag));
      listed = std::ranges::find(users, user_id) != users.end();
    }
    if (for_all || listed) on.push_back(info.flag);
  }
  return on;
}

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
  // A token is still good during the second it expires: with expires_at 1000 it passes at 1000 and
  // is refused at 1001.
  if (!claims || claims->expires_at < unix_now()) return std::unexpected(refused);
  // With a limit of 2 the third request on the same token gets 401. The library serves requests on
  // several threads, hence the lock; one refused here is not counted.
  if (const auto limit = switches_.access_request_limit()) {
    std::lock_guard lock(uses_mutex_);
    int& uses = token_uses_[claims->token_id];
    if (uses >= *limit) return std::unexpected(refused);
    ++uses;
  }
  // A valid token does not outlive its account: the user is looked up on each request.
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
    // Number and device are overwritten whatever the caller set; a timestamp the caller gave is
    // kept, and the blank ones of a batch share one time.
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

Reply Service::ticket_answer(const std::string& user_id, const std::string& kind, const std::string& subject,
                             std::int64_t lifetime_seconds) {
  LET(token, issue_ticket(user_id, kind, subject, lifetime_seconds));
  calyra_core::json::Writer out;
  out.begin_object().member("token", token).key("expiresAt").integer(unix_now() + lifetime_seconds).end_object();
  return json_answer(out.take());
}

Reply Service::authorise_by_ticket(Call& call, const std::string& kind, const std::string& subject) {
  // The page content route that uses this is Public, because answer() would otherwise demand the
  // bearer token before the ticket is looked at.
  if (!call.http.has_param("ct")) return authorise(call);
  LET(ticket, store_->find_ticket(token_digest(call.http.get_param_value("ct")), kind, true));
  // A ticket is bound to one subject: one issued for page A does not open page B.
  if (!ticket || ticket->subject != subject) {
    return std::unexpected(error_answer(403, "invalid or expired content token"));
  }
  call.user_id = ticket->user_id;
  return Answer{};
}

}  // namespace devserver
