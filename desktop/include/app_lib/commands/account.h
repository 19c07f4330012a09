// The account commands that ask the server on the user's behalf: status and
// feature flags, e-mail verification and password reset, export and import
// of the account's data, devices, storage usage and error reports.
//
// Each is a blocking body that the command surface runs on a worker of the
// task runtime. They reach the server through state.api and touch nothing
// local, except:
//   export_account_data  writes the archive the user chose (through a
//                        partial file beside it, renamed only once the
//                        whole body has arrived and been flushed);
//   import_account_data  runs one pull afterwards and emits "changed".
//
// Authorized calls send "Bearer <access token>" ("Bearer " alone when
// nobody is signed in), refresh once on a first 401 and send once more; the
// three tokenless commands (verify_email, request_password_reset,
// reset_password) send no Authorization and never refresh. Failures answer
// the error's display text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "app_lib/commands/app_handle.h"
#include "app_lib/commands/app_state.h"
#include "app_lib/commands/frame.h"
#include "app_lib/commands/record_json.h"

namespace app_lib::commands {

// Whether the account's e-mail address is verified.
struct AccountStatus {
  bool email_verified = false;
  static constexpr auto kJsonFields = std::tuple{json_field("emailVerified", &AccountStatus::email_verified)};
};

// The account's storage on the server. Unlike the other records it keeps
// the server's snake-case keys; an unknown quota is null.
struct StorageUsage {
  std::uint64_t usage_bytes = 0;
  std::optional<std::uint64_t> quota_bytes;
  static constexpr auto kJsonFields = std::tuple{json_field("usage_bytes", &StorageUsage::usage_bytes),
                                                 json_field("quota_bytes", &StorageUsage::quota_bytes)};
};

// GET "/api/auth/me": its "email_verified".
CommandResult<AccountStatus> account_status(AppState& state);
// GET "/api/account/flags": the flag names in the server's order (empty
// when the answer has no "flags").
CommandResult<std::vector<std::string>> feature_flags(AppState& state);

// POST "/api/auth/verify-email" {"token"}; tokenless.
CommandResult<std::monostate> verify_email(AppState& state, std::string token);
// POST "/api/auth/resend-verification" {}; the signed-in user's.
CommandResult<std::monostate> resend_verification(AppState& state);
// POST "/api/auth/request-reset" {"email"}, the address exactly as given;
// tokenless.
CommandResult<std::monostate> request_password_reset(AppState& state, std::string email);
// POST "/api/auth/reset-password" {"token","new_password"}; tokenless, and
// signs nobody in.
CommandResult<std::monostate> reset_password(AppState& state, std::string token, std::string new_password);

// Save dialog ("qiro-export.zip", "Zip archive" *.zip), then GET
// "/api/account/export" streamed into the partial file and renamed to the
// chosen path. False when the dialog was cancelled (nothing sent).
CommandResult<bool> export_account_data(AppHandle& app, AppState& state);
// Pick dialog ("Qirō export" *.zip), then the file as the body of POST
// "/api/account/import" (read from disk as it is sent), one pull and the
// event "changed". Null when the dialog was cancelled (nothing sent, pulled
// or emitted); otherwise the server's JSON answer.
CommandResult<nlohmann::json> import_account_data(AppHandle& app, AppState& state);

// GET "/api/auth/devices": the answer's "devices" as sent, an empty array
// when the answer is no object or has none.
CommandResult<nlohmann::json> list_devices(AppState& state);
// GET "/api/account/usage", read live (nothing is stored).
CommandResult<StorageUsage> fetch_storage_usage(AppState& state);
// POST "/api/errors" with the report as the body, only while someone is
// signed in. Always null: a failure becomes the line "[errors] report
// failed: <text>" on standard error.
CommandResult<std::monostate> report_error(AppState& state, nlohmann::json report);

// The partial file of an export to `target`: its extension (after the last
// dot, unless that dot begins the name) replaced by "zip.partial", or
// ".zip.partial" appended when it has none.
std::filesystem::path export_partial_path(const std::filesystem::path& target);
// The file an export is written to: export_partial_path with a random tag
// before ".partial" ("backup.zip.3f9c….partial"), so that nobody can plant
// a link at the name ahead of the download; it is created only when no
// entry has that name.
std::filesystem::path export_partial_file(const std::filesystem::path& target);

}  // namespace app_lib::commands
