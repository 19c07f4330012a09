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
                                                      bool verified);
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

  StoreResult<void> add_error_report(const std::string& user_id, const std::string& report);
  StoreResult<std::int64_t> error_report_count();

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
