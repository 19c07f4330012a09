#include "app_lib/commands/updater.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "app_lib/commands/appimage.h"
#include "app_lib/commands/cancellable_get.h"
#include "app_lib/commands/minisign.h"
#include "app_lib/shell/asset_protocol.h"
#include "blocking_pool.h"
#include "calyra_core/base64.h"

namespace app_lib::commands {

namespace {

using calyra_app_shared::runtime::Runtime;
using release_feed::Release;

constexpr std::string_view kDownloadFailed = "update download failed: status ";

// Runs `step` as its own task on the blocking pool and waits for it until
// `limit` of the runtime's clock has passed. Nothing when the limit passed
// first: the step's `cancelled` is raised and whatever it still returns is
// dropped. A crash of the step passes on to the caller. Not on a worker: the
// background tasks hold two and the waiting command a third, and a download
// of up to half an hour on the last one would hold up every other
// asynchronous command meanwhile.
template <class T>
std::optional<T> within_limit(Runtime& runtime, std::chrono::nanoseconds limit,
                              std::function<T(const std::atomic<bool>& cancelled)> step) {
  struct Shared {
    std::mutex mutex;
    bool done = false;
    std::optional<T> result;
    std::exception_ptr crash;
    calyra_app_shared::runtime::Waiter waiter;
    std::atomic<bool> cancelled{false};
  };
  auto shared = std::make_shared<Shared>();
  const auto deadline = runtime.clock().now() + limit;
  runtime.spawn_blocking([shared, step = std::move(step)] {
    std::optional<T> result;
    std::exception_ptr crash;
    try {
      result.emplace(step(shared->cancelled));
    } catch (...) {
      crash = std::current_exception();
    }
    {
      std::lock_guard lock(shared->mutex);
      shared->result = std::move(result);
      shared->crash = crash;
      shared->done = true;
    }
    shared->waiter.poke();
    return 0;
  });
  runtime.clock().sleep_until(deadline, shared->waiter, [&] {
    std::lock_guard lock(shared->mutex);
    return shared->done;
  });
  std::lock_guard lock(shared->mutex);
  if (!shared->done) {
    shared->cancelled = true;
    return std::nullopt;
  }
  if (shared->crash) std::rethrow_exception(shared->crash);
  return std::move(shared->result);
}

using CheckResult = std::expected<std::optional<Release>, std::string>;
using DownloadResult = std::expected<std::string, std::string>;

// The text of a base64 setting or feed field, for the minisign parser.
std::expected<std::string, std::string> decoded_text(std::string_view base64, std::string_view what) {
  auto bytes = calyra_core::base64::decode(base64);
  if (!bytes) return std::unexpected(std::string(what) + ": " + bytes.error().message());
  return std::string(bytes->begin(), bytes->end());
}

// The file name of a download address: its last path segment, without
// query or fragment, escapes decoded.
std::string download_name(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  return shell::percent_decode(url.substr(url.rfind('/') + 1));
}

// The "file:" field of a trusted comment ("timestamp:…\tfile:<name>…", as
// the standard signer writes it), or nothing.
std::optional<std::string_view> signed_file_name(std::string_view comment) {
  while (!comment.empty()) {
    const auto tab = comment.find('\t');
    const std::string_view field = comment.substr(0, tab);
    if (field.starts_with("file:")) return field.substr(5);
    if (tab == std::string_view::npos) break;
    comment = comment.substr(tab + 1);
  }
  return std::nullopt;
}

// Whether `name` holds `version` as a whole: not as a part of a longer
// number ("1.0.11" is not in "qiro-1.0.110").
bool names_version(std::string_view name, std::string_view version) {
  const auto part_of_number = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  for (auto at = name.find(version); at != std::string_view::npos; at = name.find(version, at + 1)) {
    const bool starts = at == 0 || !part_of_number(name[at - 1]);
    const auto end = at + version.size();
    // A "." then a letter after the version begins an extension.
    const bool ends = end == name.size() || !part_of_number(name[end]) ||
                      (name[end] == '.' && end + 1 < name.size() && !part_of_number(name[end + 1]));
    if (starts && ends) return true;
  }
  return false;
}

// The signed bytes tied to the offered release: the signature's trusted
// comment names the file downloaded, and that file is of the offered
// version. Otherwise a feed could offer "99.0.0" with an older installer
// and its genuine signature, and the update would be a downgrade.
std::expected<void, std::string> check_signed_file(const minisign::Signature& signature, const Release& release) {
  const auto signed_name = signed_file_name(signature.trusted_comment);
  if (!signed_name) return std::unexpected(std::string(kSignatureRefused) + "the signature names no file");
  const std::string name = download_name(release.url);
  if (*signed_name != name) {
    return std::unexpected(std::string(kSignatureRefused) + "the signature is for " + std::string(*signed_name) +
                           ", not " + name);
  }
  if (!names_version(name, release.version)) {
    return std::unexpected(std::string(kSignatureRefused) + "the signed file " + name + " is not version " +
                           release.version);
  }
  return {};
}

// The bytes of the release's download once its signature verified against
// `pubkey` and names the file of the offered version.
DownloadResult verified_download(const calyra_app_shared::http::Client& http, const std::string& pubkey,
                                 const Release& release, std::uint64_t max_bytes, const std::atomic<bool>& cancelled) {
  auto key_file = decoded_text(pubkey, "invalid minisign public key");
  if (!key_file) return std::unexpected(std::move(key_file).error());
  auto key = minisign::parse_public_key(*key_file);
  if (!key) return std::unexpected(std::move(key).error());
  auto answer = cancellable_get(http, release.url, cancelled, max_bytes);
  if (!answer) return std::unexpected(std::move(answer).error());
  if (!calyra_app_shared::http::is_success(answer->status)) {
    return std::unexpected(std::string(kDownloadFailed) + std::to_string(answer->status));
  }
  auto signature_file = decoded_text(release.signature, "invalid minisign signature");
  if (!signature_file) return std::unexpected(std::move(signature_file).error());
  auto signature = minisign::parse_signature(*signature_file);
  if (!signature) return std::unexpected(std::move(signature).error());
  if (auto verified = minisign::verify(answer->body, *signature, *key); !verified) {
    return std::unexpected(std::string(kSignatureRefused) + verified.error());
  }
  // The comment is the key's word only now that the global signature holds.
  if (auto tied = check_signed_file(*signature, release); !tied) return std::unexpected(std::move(tied).error());
  return std::move(answer->body);
}

// The feed's answer under the check limit.
CheckResult check_for_update(AppState& state) {
  const auto& config = state.updater.config;
  auto checked = within_limit<CheckResult>(
      *state.runtime, config.limits.check,
      [http = state.api.http(), config](const std::atomic<bool>& cancelled) {
        return release_feed::check_feed(http, config.endpoints, config.current_version, cancelled, config.platform);
      });
  if (!checked) return std::unexpected(std::string(kCheckTimedOut));
  return std::move(*checked);
}

// The release's verified download under the download limit.
DownloadResult download_update(AppState& state, const Release& release) {
  auto downloaded = within_limit<DownloadResult>(
      *state.runtime, state.updater.config.limits.download,
      [http = state.api.http(), pubkey = state.updater.config.pubkey, release,
       max_bytes = state.updater.config.limits.download_bytes](const std::atomic<bool>& cancelled) {
        return verified_download(http, pubkey, release, max_bytes, cancelled);
      });
  if (!downloaded) return std::unexpected(std::string(kDownloadTimedOut));
  return std::move(*downloaded);
}

// Puts the bytes in place of the image on the blocking pool, waiting for it.
CommandResult<void> install_image(AppState& state, const std::filesystem::path& image, std::string bytes) {
  return detail::on_blocking_pool(state, [image, bytes = std::move(bytes)] { return replace_appimage(image, bytes); });
}

}  // namespace

CommandResult<std::optional<std::string>> check_update(AppHandle&, AppState& state) {
  if (!state.updater.config.own_image()) return std::nullopt;
  if (auto pending = state.updater.pending.version()) return pending;
  auto found = check_for_update(state);
  if (!found) return std::unexpected(std::move(found).error());
  if (!*found) return std::nullopt;
  auto release = std::move(**found);
  auto bytes = download_update(state, release);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  auto version = release.version;
  state.updater.pending.store({std::move(release), std::move(*bytes)});
  return version;
}

CommandResult<std::monostate> install_update(AppHandle& app, AppState& state) {
  const auto image = state.updater.config.own_image();
  if (!image) return std::unexpected(std::string(kPackageManagerUpdates));
  std::string bytes;
  if (auto pending = state.updater.pending.take()) {
    bytes = std::move(pending->bytes);
  } else {
    auto found = check_for_update(state);
    if (!found) return std::unexpected(std::move(found).error());
    if (!*found) return std::monostate{};
    auto downloaded = download_update(state, **found);
    if (!downloaded) return std::unexpected(std::move(downloaded).error());
    bytes = std::move(*downloaded);
  }
  if (auto installed = install_image(state, *image, std::move(bytes)); !installed) {
    return std::unexpected(std::move(installed).error());
  }
  app.request_restart();
  return std::monostate{};
}

}  // namespace app_lib::commands
