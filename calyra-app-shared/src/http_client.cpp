#include "calyra_app_shared/http_client.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <sys/stat.h>
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>

#include "calyra_core/base64.h"
#include "calyra_app_shared/ascii.h"
#include "calyra_app_shared/pinning.h"

namespace calyra_app_shared::http {
namespace {

constexpr long kConnectTimeoutMs = 10'000;
constexpr long kReadTimeoutSeconds = 30;  // no answer data for this long fails
constexpr long kIdleConnectionSeconds = 20;
constexpr long kKeepAliveSeconds = 60;

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// libcurl's memory, wiped as it is given back: a request it builds copies a
// small body (a password's among them) into its own buffer with the head,
// and that copy must not stay readable in freed memory. Blocks that libcurl
// took before these were installed come from the same malloc.
void wipe_block(void* block) {
  if (block == nullptr) return;
  calyra_vault_crypto::wipe(std::span(static_cast<std::uint8_t*>(block), malloc_usable_size(block)));
}
void wiping_free(void* block) {
  wipe_block(block);
  std::free(block);
}
void* wiping_realloc(void* block, size_t size) {
  if (block == nullptr) return std::malloc(size);
  if (size == 0) {
    wiping_free(block);
    return nullptr;
  }
  // A copy, so that the old block is wiped before it is freed.
  void* grown = std::malloc(size);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, std::min(size, malloc_usable_size(block)));
  wiping_free(block);
  return grown;
}
void* plain_malloc(size_t size) { return std::malloc(size); }
void* plain_calloc(size_t count, size_t size) { return std::calloc(count, size); }
char* plain_strdup(const char* text) { return strdup(text); }

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    curl_global_init_mem(CURL_GLOBAL_DEFAULT, &plain_malloc, &wiping_free, &wiping_realloc, &plain_strdup,
                         &plain_calloc);
  });
}

// libcurl's pin list ("sha256//<b64>;sha256//<b64>") of the pins that are
// standard base64 of 32 bytes. With no usable pin the list is "sha256//",
// which no key matches.
std::string curl_pin_list(const std::vector<std::string>& pins) {
  std::string list;
  for (const auto& pin : pins) {
    auto digest = calyra_core::base64::decode(pin);
    if (!digest || digest->size() != 32) continue;
    if (!list.empty()) list += ';';
    list += "sha256//" + calyra_core::base64::encode(*digest);
  }
  return list.empty() ? "sha256//" : list;
}

bool is_ip_address(const std::string& host) {
  if (!host.empty() && host.front() == '[') return true;  // IPv6 literal
  in_addr v4;
  return inet_pton(AF_INET, host.c_str(), &v4) == 1;
}

struct UrlParts {
  std::string scheme;
  std::string host;
};

std::optional<UrlParts> parse_url(const std::string& url) {
  CURLU* u = curl_url();
  if (u == nullptr) return std::nullopt;
  std::optional<UrlParts> parts;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      parts = UrlParts{scheme, host};
    }
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  return parts;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using List = std::unique_ptr<curl_slist, ListDeleter>;

List header_list(const std::vector<Header>& headers) {
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) {
    // "Name;" is libcurl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // No "Expect: 100-continue" round trip before a body.
  list = curl_slist_append(list, "Expect:");
  return List(list);
}

}  // namespace

std::string url_for_display(std::string_view url) {
  // Credentials in a URL's user information never reach an error text.
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return std::string(url);
  const auto authority = scheme_end + 3;
  const auto authority_end = url.find_first_of("/?#", authority);
  const auto at = url.substr(0, authority_end).rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(url);
  return std::string(url.substr(0, authority)) + std::string(url.substr(at + 1));
}

namespace {

api::Failure failure(const std::string& url, CURLcode code, const char* error_buffer) {
  std::string reason = error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code);
  api::Failure f{fmt::format("error sending request for url ({}): {}", url_for_display(url), reason), {}};
  if (code == CURLE_SSL_PINNEDPUBKEYNOTMATCH) f.causes.emplace_back(pinning::kPinMismatchText);
  f.causes.push_back(std::move(reason));
  return f;
}

// A request body read from its file while libcurl sends it.
class FileBody {
 public:
  // Opens the file and takes its size; the error is the send's failure.
  static calyra::expected<FileBody, api::Failure> open(const std::filesystem::path& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return calyra::unexpected(read_failure(path, errno));
    FileBody body(file, path);
    struct stat info{};
    if (fstat(fileno(file), &info) != 0) return calyra::unexpected(read_failure(path, errno));
    if (S_ISDIR(info.st_mode)) return calyra::unexpected(read_failure(path, EISDIR));
    body.size_ = static_cast<curl_off_t>(info.st_size);
    return body;
  }

  curl_off_t size() const { return size_; }
  bool failed() const { return failed_.has_value(); }
  api::Failure failure() const { return *failed_; }

  // libcurl's read callback: at most `size` bytes in all, and a file that
  // ends (or fails) before them aborts the send instead of sending less.
  static size_t on_read(char* buffer, size_t size, size_t count, void* self) {
    auto& body = *static_cast<FileBody*>(self);
    const auto left = static_cast<size_t>(body.size_ - body.sent_);
    const size_t wanted = std::min(size * count, left);
    if (wanted == 0) return 0;
    const size_t got = std::fread(buffer, 1, wanted, body.file_.get());
    if (got == 0) {
      const int error = errno;
      body.failed_ = std::ferror(body.file_.get()) ? read_failure(body.path_, error != 0 ? error : EIO)
                                                   : api::Failure{"the file " + body.path_.string() +
                                                                      " became shorter while it was sent",
                                                                  {}};
      return CURL_READFUNC_ABORT;
    }
    body.sent_ += static_cast<curl_off_t>(got);
    return got;
  }

  // libcurl's seek callback, for a body it must send again (a rewound
  // connection): only back to a position inside the file.
  static int on_seek(void* self, curl_off_t offset, int origin) {
    auto& body = *static_cast<FileBody*>(self);
    if (origin != SEEK_SET || offset < 0 || offset > body.size_) return CURL_SEEKFUNC_CANTSEEK;
    if (fseeko(body.file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return CURL_SEEKFUNC_FAIL;
    body.sent_ = offset;
    return CURL_SEEKFUNC_OK;
  }

 private:
  struct Closer {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  FileBody(FILE* file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}

  static api::Failure read_failure(const std::filesystem::path& path, int error) {
    const std::string reason = std::strerror(error);
    return api::Failure{"could not read " + path.string() + ": " + reason, {reason}};
  }

  std::unique_ptr<FILE, Closer> file_;
  std::filesystem::path path_;
  curl_off_t size_ = 0;
  curl_off_t sent_ = 0;
  std::optional<api::Failure> failed_;
};

}  // namespace

namespace {

const std::string* find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (equals_ignoring_ascii_case(key, name)) return &value;
  }
  return nullptr;
}

}  // namespace

const std::string* Response::header(std::string_view name) const { return find_header(headers, name); }
const std::string* ResponseHead::header(std::string_view name) const { return find_header(headers, name); }

// One request's answer as it arrives: kept whole, or handed on in pieces.
struct Client::Transfer {
  CURL* easy = nullptr;
  const StreamHandlers* stream = nullptr;  // null: keep the body in `response`
  Response response;
  bool head_sent = false;

  void send_head() {
    if (head_sent || stream == nullptr) return;
    head_sent = true;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<std::uint16_t>(status);
    if (stream->on_head) stream->on_head(ResponseHead{response.status, response.headers});
  }

  static size_t on_body(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const std::string_view piece(data, size * count);
    if (transfer.stream == nullptr) {
      transfer.response.body.append(piece);
      return piece.size();
    }
    transfer.send_head();
    if (transfer.stream->on_chunk && !transfer.stream->on_chunk(piece)) return 0;  // stops the transfer
    return piece.size();
  }

  static size_t on_header(char* data, size_t size, size_t count, void* self) {
    auto& headers = static_cast<Transfer*>(self)->response.headers;
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
      headers.clear();  // a new answer (after an interim 1xx) starts over
    } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0 &&
                                            line.front() != ' ' && line.front() != '\t') {
      headers.emplace_back(std::string(line.substr(0, colon)),
                           std::string(trim_blanks(line.substr(colon + 1))));
    }
    return size * count;
  }
};

struct Client::Pool {
  explicit Pool(const ServerConfig& config)
      : pinned_hosts(config.pinned_hosts),
        pin_list(curl_pin_list(config.pinned_spki_sha256_b64)),
        roots_pem(config.trust_roots_pem) {
    init_curl_once();
    for (const auto& entry : config.resolve_overrides) {
      resolve.reset(curl_slist_append(resolve.release(), entry.c_str()));
    }
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Pool::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Pool::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    // libcurl does not support one connection cache used by concurrent
    // threads; connections are reused through idle easy handles instead
    // (each keeps its own), and only the DNS and TLS session caches are shared.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Pool() {
    idle.clear();  // the handles go before the share they use
    curl_share_cleanup(share);
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Pool*>(self)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Pool*>(self)->locks[static_cast<std::size_t>(data)].unlock();
  }

  bool needs_pin(const UrlParts& url) const {
    return equals_ignoring_ascii_case(url.scheme, "https") && !is_ip_address(url.host) &&
           pinning::is_pinned_host(url.host, pinned_hosts);
  }

  CURLcode configure(CURL* easy, const UrlParts& url) const;

  // An idle handle (with its open connections), or a new one; one request
  // at a time uses a handle.
  Easy acquire() const {
    {
      std::lock_guard guard(idle_mutex);
      if (!idle.empty()) {
        Easy easy = std::move(idle.back());
        idle.pop_back();
        curl_easy_reset(easy.get());  // keeps the handle's live connections
        return easy;
      }
    }
    return Easy(curl_easy_init());
  }
  void release(Easy easy) const {
    if (!easy) return;
    std::lock_guard guard(idle_mutex);
    if (idle.size() < kMaxIdleHandles) idle.push_back(std::move(easy));
  }
  static constexpr std::size_t kMaxIdleHandles = 8;

  std::vector<std::string> pinned_hosts;
  std::string pin_list;
  std::string roots_pem;
  List resolve;
  CURLSH* share = nullptr;
  mutable std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  mutable std::mutex idle_mutex;
  mutable std::vector<Easy> idle;
};

CURLcode Client::Pool::configure(CURL* easy, const UrlParts& url) const {
  // Every option is checked: a libcurl without one of them (a TLS backend
  // without pinning, say) must not send the request with less protection.
  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = curl_easy_setopt(easy, option, value);
  };
  set(CURLOPT_SHARE, share);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  set(CURLOPT_SSLVERSION,
      static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  // Only the configured roots: the system's bundle and folder are switched off.
  set(CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  curl_blob roots{const_cast<char*>(roots_pem.data()), roots_pem.size(), CURL_BLOB_NOCOPY};
  set(CURLOPT_CAINFO_BLOB, &roots);
  if (needs_pin(url)) set(CURLOPT_PINNEDPUBLICKEY, pin_list.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  set(CURLOPT_LOW_SPEED_TIME, kReadTimeoutSeconds);
  set(CURLOPT_TIMEOUT, 0L);
  set(CURLOPT_MAXAGE_CONN, kIdleConnectionSeconds);
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  set(CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  if (resolve) set(CURLOPT_RESOLVE, resolve.get());
  return code;
}

Client::Client(const ServerConfig& config) : pool_(std::make_shared<const Pool>(config)) {}

calyra::expected<Response, api::Failure> Client::send(const Request& request) const {
  Transfer transfer;
  if (auto done = perform(request, transfer); !done) return calyra::unexpected(std::move(done).error());
  return std::move(transfer.response);
}

calyra::expected<ResponseHead, api::Failure> Client::stream(const Request& request,
                                                         const StreamHandlers& handlers) const {
  Transfer transfer;
  transfer.stream = &handlers;
  if (auto done = perform(request, transfer); !done) return calyra::unexpected(std::move(done).error());
  transfer.send_head();  // an empty body: the head has not gone out yet
  return ResponseHead{transfer.response.status, std::move(transfer.response.headers)};
}

calyra::expected<void, api::Failure> Client::perform(const Request& request, Transfer& transfer) const {
  auto url = parse_url(request.url);
  if (!url) {
    return calyra::unexpected(api::Failure{
        fmt::format("error sending request for url ({}): invalid URL", url_for_display(request.url)),
        {"invalid URL"}});
  }
  struct Lease {
    const Pool& pool;
    Easy easy;
    ~Lease() { pool.release(std::move(easy)); }
  } lease{*pool_, pool_->acquire()};
  Easy& easy = lease.easy;
  if (!easy) {
    return calyra::unexpected(api::Failure{"could not start an HTTP transfer", {}});
  }
  if (const CURLcode code = pool_->configure(easy.get(), *url); code != CURLE_OK) {
    return calyra::unexpected(api::Failure{
        fmt::format("could not set up the request for url ({}): {}", url_for_display(request.url),
                    curl_easy_strerror(code)),
        {curl_easy_strerror(code)}});
  }

  std::array<char, CURL_ERROR_SIZE> error_buffer{};
  transfer.easy = easy.get();
  List headers = header_list(request.headers);
  curl_easy_setopt(easy.get(), CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, error_buffer.data());
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy.get(), CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(easy.get(), CURLOPT_HEADERDATA, &transfer);
  std::optional<FileBody> file_body;
  if (request.body_file) {
    auto opened = FileBody::open(*request.body_file);
    if (!opened) return calyra::unexpected(std::move(opened).error());
    file_body.emplace(std::move(*opened));
    if (request.method == "POST") {
      curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
      curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, file_body->size());
    } else {
      curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(easy.get(), CURLOPT_INFILESIZE_LARGE, file_body->size());
      curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_easy_setopt(easy.get(), CURLOPT_READFUNCTION, &FileBody::on_read);
    curl_easy_setopt(easy.get(), CURLOPT_READDATA, &*file_body);
    curl_easy_setopt(easy.get(), CURLOPT_SEEKFUNCTION, &FileBody::on_seek);
    curl_easy_setopt(easy.get(), CURLOPT_SEEKDATA, &*file_body);
  } else if (request.method == "GET" && !request.body) {
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
  } else {
    if (request.method != "POST") {
      curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body || request.method == "POST") {
      const std::string_view body = request.body ? std::string_view(*request.body) : "";
      curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, body.data());
    }
  }

  const CURLcode code = curl_easy_perform(easy.get());
  if (file_body && file_body->failed()) return calyra::unexpected(file_body->failure());
  if (code != CURLE_OK) return calyra::unexpected(failure(request.url, code, error_buffer.data()));
  long status = 0;
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = static_cast<std::uint16_t>(status);
  return {};
}

}  // namespace calyra_app_shared::http
