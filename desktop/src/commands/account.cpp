#include "app_lib/commands/account.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <utility>

#include "calyra_app_shared/api/account_records.h"
#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/request_road.h"
#include "calyra_app_shared/whole_file.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/try.h"
#include "calyra_core/uuid.h"
#include "commands/blocking_pool.h"

namespace app_lib::commands {
namespace {

namespace api = calyra_app_shared::api;
namespace http = calyra_app_shared::http;
namespace fs = std::filesystem;
using calyra_app_shared::system_message;
using http::is_success;
using detail::kBackgroundTaskFailed;
using detail::on_blocking_pool;

constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kNotALocalFile = "the chosen location is not a file on this computer: ";
constexpr std::string_view kReportFailed = "[errors] report failed: ";
constexpr std::string_view kChangedEvent = "changed";
// The most of a failed answer's body kept for its error text.
constexpr std::size_t kErrorBodyBytes = 64 * 1024;

api::ApiError read_error(const calyra_core::json::Error& e) { return api::ApiError::failure(e.display()); }

// A 2xx body that must be one JSON value, its content dropped or kept.
api::ApiResult<nlohmann::json> json_body(std::string_view body) {
  auto value = calyra_core::json::parse_value(body);
  if (!value) return std::unexpected(read_error(value.error()));
  return std::move(*value);
}

// The stored access token; signed out, the call is not sent.
api::ApiResult<std::string> access_token(const ApiClient& client) {
  auto token = client.access_token();
  if (!token) return std::unexpected(api::ApiError::of(api::SessionExpired{}));
  return std::move(*token);
}

// A POST that carries no bearer token and never refreshes: the 2xx body
// must still be one JSON value.
api::ApiResult<void> post_tokenless(const ApiClient& client, std::string_view path,
                                    calyra_vault_crypto::WipedString body) {
  http::Request request{"POST", client.base_url() + std::string(path), {}, std::move(body)};
  request.headers.emplace_back("Content-Type", std::string(kJsonType));
  LET(answer, api::send_signed(client, std::move(request)));
  if (!is_success(answer.status)) return std::unexpected(api::map_api_error(answer.status, answer.body));
  TRY(json_body(answer.body));
  return {};
}

CommandResult<std::monostate> null_or_text(api::ApiResult<void> done) {
  if (!done) return std::unexpected(done.error().display());
  return std::monostate{};
}

CommandResult<fs::path> local_path(const FileChoice& choice) {
  if (const auto* path = std::get_if<fs::path>(&choice)) return *path;
  return std::unexpected(std::string(kNotALocalFile) + std::get<std::string>(choice));
}

// ---- export

// The partial file of one export, written as the body arrives. Unless
// commit() moved it to its target, a created partial file is removed when
// this ends; one never created is never touched.
class PartialFile {
 public:
  PartialFile(AppState& state, fs::path path) : state_(state), path_(std::move(path)) {}
  ~PartialFile() {
    if (fd_ < 0) return;
    ::close(std::exchange(fd_, -1));
    remove();
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // A new file of its own: never one already there, nor what a link
  // planted at the name points to (another local user may write into the
  // chosen folder). Made once; a second attempt empties it.
  CommandResult<void> create() {
    if (fd_ >= 0) {
      if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return std::unexpected(system_message(errno));
      return {};
    }
    auto opened = on_blocking_pool(state_, [path = path_]() -> CommandResult<int> {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) return std::unexpected(system_message(errno));
      return fd;
    }, kBackgroundTaskFailed);
    if (!opened) return std::unexpected(std::move(opened.error()));
    fd_ = *opened;
    return {};
  }

  // The whole piece, before the next is read.
  CommandResult<void> write(std::string_view piece) { return calyra_app_shared::write_all(fd_, piece); }

  // Flushes every byte to the disk, then moves the file to `target` in one
  // step (an older file there is replaced). On failure the partial file is
  // removed and `target` is as it was.
  CommandResult<void> commit(const fs::path& target) {
    auto done = on_blocking_pool(state_, [fd = std::exchange(fd_, -1), path = path_, target]() -> CommandResult<void> {
      const bool synced = ::fsync(fd) == 0;
      const int sync_error = errno;
      const bool closed = ::close(fd) == 0;
      if (!synced) return std::unexpected(system_message(sync_error));
      if (!closed) return std::unexpected(system_message(errno));
      if (::rename(path.c_str(), target.c_str()) != 0) return std::unexpected(system_message(errno));
      return {};
    }, kBackgroundTaskFailed);
    if (done) return {};
    remove();
    return done;
  }

 private:
  // Its outcome is ignored: the failure that led here is the one to report.
  void remove() { (void)on_blocking_pool(state_, [path = path_] { return ::unlink(path.c_str()); }); }

  AppState& state_;
  fs::path path_;
  int fd_ = -1;
};

// One streamed GET of the archive: a 2xx body goes into the partial file,
// any other body is kept (up to a limit) for the error text.
struct ExportAttempt {
  std::uint16_t status = 0;
  std::string error_body;
  std::optional<std::string> file_error;
};

api::ApiResult<ExportAttempt> fetch_archive(const ApiClient& client, const std::string& url,
                                            const std::string& token, PartialFile& partial) {
  ExportAttempt attempt;
  const http::StreamHandlers handlers{
      [&](const http::ResponseHead& head) {
        attempt.status = head.status;
        if (!is_success(head.status)) return;
        if (auto created = partial.create(); !created) attempt.file_error = std::move(created.error());
      },
      [&](std::string_view piece) {
        if (!is_success(attempt.status)) {
          const std::size_t room = kErrorBodyBytes - std::min(kErrorBodyBytes, attempt.error_body.size());
          attempt.error_body.append(piece.substr(0, room));
          return true;
        }
        if (attempt.file_error) return false;
        if (auto written = partial.write(piece); !written) {
          attempt.file_error = std::move(written.error());
          return false;
        }
        return true;
      }};
  auto head = api::authorized_get(client, url, token, handlers);
  // A file error stopped the transfer: it is the cause to report.
  if (attempt.file_error) return attempt;
  if (!head) return std::unexpected(std::move(head).error());
  return attempt;
}

// ---- import

api::ApiResult<http::Response> upload_archive(const ApiClient& client, const fs::path& file) {
  const std::string url = client.base_url() + "/api/account/import";
  const auto user = api::signed_in_user(client);
  LET(token, access_token(client));
  LET(answer, api::send_signed(client, api::upload_zip_file(client, url, token, file)));
  if (answer.status == 401) {
    LET(renewed, api::token_after_refresh(client, token, user));
    token = std::move(renewed);
    auto repeated = api::send_signed(client, api::upload_zip_file(client, url, token, file));
    if (!repeated) return std::unexpected(std::move(repeated).error());
    answer = std::move(*repeated);
  }
  if (!is_success(answer.status)) return std::unexpected(api::generic_error(answer.status, answer.body));
  return std::move(answer);
}

}  // namespace

fs::path export_partial_path(const fs::path& target) {
  const std::string name = target.filename().string();
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name + "." : name.substr(0, dot + 1);
  return target.parent_path() / (stem + "zip.partial");
}

fs::path export_partial_file(const fs::path& target) {
  const fs::path partial = export_partial_path(target);
  std::string tag = calyra_core::new_uuid();
  std::erase(tag, '-');
  std::string name = partial.filename().string();
  name.insert(name.size() - std::string_view(".partial").size(), "." + tag.substr(0, 16));
  return partial.parent_path() / name;
}

CommandResult<AccountStatus> account_status(AppState& state) {
  auto answer = api::authorized_call(state.api, api::Call{.method = "GET", .path = "/api/auth/me"});
  if (!answer) return std::unexpected(answer.error().display());
  auto me = api::parse_me_response(answer->body);
  if (!me) return std::unexpected(me.error().display());
  return AccountStatus{me->email_verified};
}

CommandResult<std::vector<std::string>> feature_flags(AppState& state) {
  auto answer = api::authorized_call(state.api, api::Call{.method = "GET", .path = "/api/account/flags"});
  if (!answer) return std::unexpected(answer.error().display());
  auto flags = api::parse_feature_flags_response(answer->body);
  if (!flags) return std::unexpected(flags.error().display());
  return std::move(flags->flags);
}

CommandResult<std::monostate> verify_email(AppState& state, std::string token) {
  return null_or_text(post_tokenless(state.api, "/api/auth/verify-email", api::to_json(api::VerifyEmailRequest{std::move(token)})));
}

CommandResult<std::monostate> resend_verification(AppState& state) {
  auto answer = api::call_json(state.api, api::Call{.method = "POST", .path = "/api/auth/resend-verification",
                                                    .json_body = std::string("{}")});
  if (!answer) return std::unexpected(answer.error().display());
  return std::monostate{};
}

CommandResult<std::monostate> request_password_reset(AppState& state, std::string email) {
  return null_or_text(post_tokenless(state.api, "/api/auth/request-reset", api::to_json(api::RequestResetRequest{std::move(email)})));
}

CommandResult<std::monostate> reset_password(AppState& state, std::string token, std::string new_password) {
  const WipedOnExit wiped({&token, &new_password});
  return null_or_text(post_tokenless(state.api, "/api/auth/reset-password",
                                     api::to_json(api::ResetPasswordRequest{token, new_password})));
}

CommandResult<bool> export_account_data(AppHandle& app, AppState& state) {
  const SaveDialog dialog{"qiro-export.zip", {DialogFilter{"Zip archive", {"zip"}}}};
  LET(choice, on_blocking_pool(state, [&app, dialog] { return app.save_dialog(dialog); }));
  if (!choice) return false;
  LET(target, local_path(*choice));

  const ApiClient& client = state.api;
  const std::string url = client.base_url() + "/api/account/export";
  const auto user = api::signed_in_user(client);
  auto stored = access_token(client);
  if (!stored) return std::unexpected(stored.error().display());
  std::string token = std::move(*stored);
  PartialFile partial(state, export_partial_file(target));
  auto attempt = fetch_archive(client, url, token, partial);
  if (attempt && attempt->status == 401) {
    auto renewed = api::token_after_refresh(client, token, user);
    if (!renewed) return std::unexpected(renewed.error().display());
    token = std::move(*renewed);
    attempt = fetch_archive(client, url, token, partial);
  }
  if (!attempt) return std::unexpected(attempt.error().display());
  if (attempt->file_error) return std::unexpected(std::move(*attempt->file_error));
  if (!is_success(attempt->status)) {
    return std::unexpected(api::generic_error(attempt->status, attempt->error_body).display());
  }
  // An empty body sends no piece; the head has still created the file.
  TRY(partial.commit(target));
  return true;
}

CommandResult<nlohmann::json> import_account_data(AppHandle& app, AppState& state) {
  const PickDialog dialog{{DialogFilter{"Qir\u014d export", {"zip"}}}};
  LET(choice, on_blocking_pool(state, [&app, dialog] { return app.pick_dialog(dialog); }));
  if (!choice) return nlohmann::json();
  LET(file, local_path(*choice));

  auto answer = upload_archive(state.api, file);
  if (!answer) return std::unexpected(answer.error().display());
  auto value = json_body(answer->body);
  if (!value) return std::unexpected(value.error().display());

  // The imported data reach the local database through one pull; whether
  // it succeeds is not the import's outcome.
  (void)state.tasks.pull(*state.runtime, state.api, state.db);
  app.emit(kChangedEvent, "null");
  return std::move(*value);
}

CommandResult<nlohmann::json> list_devices(AppState& state) {
  auto answer = api::call_json(state.api, api::Call{.method = "GET", .path = "/api/auth/devices"});
  if (!answer) return std::unexpected(answer.error().display());
  if (answer->is_object()) {
    if (auto devices = answer->find("devices"); devices != answer->end()) return *devices;
  }
  return nlohmann::json::array();
}

CommandResult<StorageUsage> fetch_storage_usage(AppState& state) {
  auto answer = api::authorized_call(state.api, api::Call{.method = "GET", .path = "/api/account/usage"});
  if (!answer) return std::unexpected(answer.error().display());
  auto usage = api::parse_storage_usage_response(answer->body);
  if (!usage) return std::unexpected(usage.error().display());
  return StorageUsage{usage->usage_bytes, usage->quota_bytes};
}

CommandResult<std::monostate> report_error(AppState& state, nlohmann::json report) {
  if (!state.api.tokens()) return std::monostate{};
  auto sent = api::call_no_content(state.api, "/api/errors", calyra_core::json::to_compact(report));
  if (!sent) std::cerr << kReportFailed << sent.error().display() << '\n';
  return std::monostate{};
}

}  // namespace app_lib::commands
