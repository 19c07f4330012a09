// The stand-in server's state: one SQLite file behind one lock (the server
// answers on several threads; every call here takes the lock for its whole
// length, so each is atomic). Every value is bound as a parameter.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"
#include "calyra_sync/sync_operation.h"

namespace devserver {

template <class T>
using StoreResult = calyra_core::CoreResult<T>;

struct User {
  std::string id;
  std::string email;
  std::string password_hash;
  bool email_verified = false;
};

struct Device {
  std::string device_id;
  std::optional<std::string> device_name;
  std::optional<std::string> platform;
  std::optional<std::string> client_version;
  std::string last_seen_at;
};

struct DeviceSeen {
  std::string device_id;
  std::optional<std::string> device_name;
  std::optional<std::string> platform;
  std::optional<std::string> client_version;
};

// What the admin console reads of one account.
struct UserSummary {
  std::string id;
  std::string email;
  bool email_verified = false;
  std::string created_at;  // "YYYY-MM-DD HH:MM:SS", UTC
  std::optional<std::string> acquisition_source;
  std::int64_t device_count = 0;
  std::int64_t session_count = 0;  // refresh tokens not revoked
  std::int64_t op_count = 0;
  std::optional<std::string> last_seen_at;  // the latest of its devices
};

struct FleetDevice {
  std::string user_id;
  std::string email;
  std::string device_id;
  std::optional<std::string> device_name;
  std::optional<std::string> platform;
  std::optional<std::string> client_version;
  std::string first_seen_at;
  std::string last_seen_at;
};

struct ServerTotals {
  std::int64_t users = 0;
  std::int64_t devices = 0;
  std::int64_t active_sessions = 0;
  std::int64_t active_users_7d = 0;
  std::int64_t active_users_30d = 0;
  std::vector<std::pair<std::string, std::int64_t>> signups_by_day;  // the last 30 days with sign-ups
};

// An error report as stored: texts only, each cut to its bound.
struct ErrorReport {
  std::string source;  // "server", "web", the desktop's word, …
  std::string message;
  std::optional<std::string> stack;
  std::optional<std::string> route;
  std::optional<std::string> app_version;
  std::string fingerprint;
};

// The reports of one fingerprint: its latest report, how many there were
// and when the latest came.
struct ErrorGroup {
  std::int64_t id = 0;
  std::string source;
  std::string message;
  std::optional<std::string> route;
  std::optional<std::string> email;
  std::int64_t count = 0;
  std::optional<std::string> app_version;
  std::string last_seen_at;
  std::optional<std::string> stack;
};

// A mail the server sends or sent: the verification and reset mails and the
// drafts queued for sending.
struct MailJob {
  std::int64_t id = 0;
  std::string kind;
  std::string email;
  std::optional<std::string> account_uuid;
  std::string status;  // "pending", "done", "failed"
  std::int64_t attempts = 0;
  std::optional<std::string> last_error;
  std::string created_at;
};

// The outcome of storing a batch: its operations are stored, or the batch
// would raise the usage over the quota and nothing was stored.
struct AppendOutcome {
  bool stored = false;
  std::int64_t latest_seq = 0;
  std::uint64_t usage_bytes = 0;  // after the batch (or what it would be)
};

struct PageContent {
  std::string bytes;
  bool page_deleted = false;
};

class Store {
 public:
  static StoreResult<std::unique_ptr<Store>> open(const std::filesystem::path& file);

  // Users. create_user answers none when the address is taken (letter case
  // does not count).
  StoreResult<std::optional<std::string>> create_user(const std::string& email, const std::string& password_hash,
                                                      bool verified,
                                                      const std::optional<std::string>& acquisition_source = {});
  StoreResult<std::optional<User>> user_by_email(const std::string& email);
  StoreResult<std::optional<User>> user_by_id(const std::string& id);
  StoreResult<void> set_verified(const std::string& user_id, bool verified);
  StoreResult<void> set_password(const std::string& user_id, const std::string& password_hash);
  // Removes the user and everything stored for it.
  StoreResult<void> delete_user(const std::string& user_id);

  // Refresh tokens and one-time tickets (verification, reset, mail content),
  // all by their digest.
  StoreResult<void> add_refresh_token(const std::string& digest, const std::string& user_id);
  StoreResult<std::optional<std::string>> refresh_token_owner(const std::string& digest);
  StoreResult<void> revoke_refresh_token(const std::string& digest);
  StoreResult<void> revoke_refresh_tokens_of(const std::string& user_id);
  StoreResult<void> add_ticket(const std::string& digest, const std::string& user_id, const std::string& kind,
                               const std::string& subject, std::int64_t expires_at);
  // The owner and subject of a live ticket of that kind; used up when
  // `consume` is set.
  struct Ticket {
    std::string user_id;
    std::string subject;
  };
  StoreResult<std::optional<Ticket>> find_ticket(const std::string& digest, const std::string& kind, bool consume);

  StoreResult<void> touch_device(const std::string& user_id, const DeviceSeen& device);
  StoreResult<std::vector<Device>> devices(const std::string& user_id);

  // Operations. The batch gets the next sequence numbers in order; with a
  // quota, a batch that would leave the usage above it and higher than
  // before is not stored.
  StoreResult<AppendOutcome> append(const std::string& user_id, const std::vector<calyra_sync::SyncOperation>& ops,
                                    std::optional<std::uint64_t> quota);
  StoreResult<std::vector<calyra_sync::SyncOperation>> operations_after(const std::string& user_id,
                                                                        std::int64_t seq, int limit);
  StoreResult<std::int64_t> latest_seq(const std::string& user_id);
  // Bytes the account holds: the operation JSON of every entity that is not
  // deleted, plus the saved-page contents of live pages.
  StoreResult<std::uint64_t> usage(const std::string& user_id);

  StoreResult<void> put_page_content(const std::string& user_id, const std::string& page_uuid,
                                     const std::string& bytes);
  StoreResult<std::optional<PageContent>> page_content(const std::string& user_id, const std::string& page_uuid);
  StoreResult<std::vector<std::pair<std::string, std::string>>> page_contents(const std::string& user_id);

  // Every stored operation on one entity, in sequence order.
  StoreResult<std::vector<calyra_sync::SyncOperation>> entity_operations(const std::string& user_id,
                                                                         std::string_view entity_type,
                                                                         const std::string& entity_uuid);

  // The user's mail service state as one JSON document ("{}" before any
  // account is connected); the mail routes own its shape.
  StoreResult<std::string> mail_state(const std::string& user_id);
  StoreResult<void> put_mail_state(const std::string& user_id, const std::string& state);

  // `raw` is the report as received, kept beside its texts.
  StoreResult<void> add_error_report(const std::string& user_id, const ErrorReport& report, const std::string& raw);
  StoreResult<std::int64_t> error_report_count();
  // The fingerprints of the last 30 days, the latest first (at most `limit`).
  StoreResult<std::vector<ErrorGroup>> error_groups(int limit);
  // Of the last 24 hours: distinct fingerprints, and reports per source.
  StoreResult<std::int64_t> distinct_errors_24h();
  StoreResult<std::vector<std::pair<std::string, std::int64_t>>> error_counts_by_source_24h();

  // The admin console's reading of the state.
  StoreResult<std::vector<UserSummary>> user_summaries();
  StoreResult<std::vector<FleetDevice>> fleet();
  StoreResult<ServerTotals> totals();
  // Bytes of the saved copies of live pages (part of usage()).
  StoreResult<std::uint64_t> page_bytes(const std::string& user_id);

  StoreResult<std::int64_t> add_mail_job(const std::string& user_id, const MailJob& job);
  StoreResult<void> finish_mail_job(std::int64_t id, bool sent, const std::optional<std::string>& error);
  StoreResult<std::vector<std::pair<std::string, std::int64_t>>> mail_job_counts();
  StoreResult<std::vector<MailJob>> recent_mail_jobs(int limit);

  // Feature flags: on for every account, or for the accounts listed.
  StoreResult<void> set_flag_for_all(const std::string& flag, bool on);
  StoreResult<bool> flag_for_all(const std::string& flag);
  StoreResult<void> set_flag_for_user(const std::string& flag, const std::string& user_id, bool on);
  StoreResult<std::vector<std::string>> flag_users(const std::string& flag);

  // The server's own clock in the operations' timestamp form.
  StoreResult<std::string> now_timestamp();

 private:
  explicit Store(calyra_core::sql::Connection conn) : conn_(std::move(conn)) {}
  StoreResult<std::uint64_t> usage_locked(const std::string& user_id);
  StoreResult<std::int64_t> latest_seq_locked(const std::string& user_id);

  std::mutex mutex_;
  calyra_core::sql::Connection conn_;
};

}  // namespace devserver
