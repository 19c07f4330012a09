/*
 * Sets up the loopback HTTP or HTTPS server and carries each request from the library to an
 * answer. start() opens the key and the database, fills the route table, binds the port, writes
 * the client's config and only then starts the listening thread. For each request dispatch() asks
 * answer() for the result and copies it into the library's response; sign_and_log() runs after it,
 * over the finished body. What requests share hangs from one heap-allocated Impl, which the
 * library's callbacks reach by a plain pointer, so the thread must be joined before Impl goes.
 */
#include "devserver/server.h"

#include <fcntl.h>
#include <httplib.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "calyra_app_shared/server_verify.h"
#include "devserver/signer.h"
#include "devserver/tls_cert.h"
#include "router.h"
#include "service.h"
#include "web_files.h"

namespace devserver {
namespace {

namespace fs = std::filesystem;
namespace verify = calyra_app_shared::server_verify;

// The secret of the access tokens, kept across restarts so that a client's
// stored session stays valid.
std::expected<JwtKey, std::string> load_or_make_key(const fs::path& file) {
  JwtKey key{};
  std::ifstream in(file, std::ios::binary);
  // A missing or shorter file falls through to a new key, which overwrites it; tokens issued under
  // the old key no longer verify then.
  if (in && in.read(reinterpret_cast<char*>(key.data()), key.size()) && in.gcount() == 32) return key;
  randombytes_buf(key.data(), key.size());
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("cannot write " + file.string() + ": " + std::strerror(errno));
  const bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size());
  ::close(fd);
  if (!ok) return std::unexpected("cannot write " + file.string());
  return key;
}

// The path as the client sent it, still percent-encoded, because the library's req.path is already
// decoded. With /a/x%2Fy the router sees one segment x%2Fy and decodes it to x/y after matching.
std::string raw_path(const httplib::Request& req) {
  const std::string& target = req.target.empty() ? req.path : req.target;
  return target.substr(0, target.find('?'));
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string raw_query(const httplib::Request& req) {
  const auto mark = req.target.find('?');
  return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

// Sends the head of the whole body but only its first bytes, then drops the
// connection: a transfer broken halfway, as a client must notice it.
void send_cut(httplib::Response& res, std::string body, const std::string& content_type, BodyCut cut) {
  // The library calls the provider after the handler has returned, so the lambda shares ownership
  // of the body.
  auto shared = std::make_shared<std::string>(std::move(body));
  const std::size_t keep = std::min(cut.after_bytes, shared->size());
  if (cut.chunked) {
    // A chunked answer states no length; returning false leaves out the closing chunk, so it
    // counts as broken even when keep is the whole body.
    res.set_chunked_content_provider(content_type, [shared, keep](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= keep) return false;
      return sink.write(shared->data() + offset, keep - offset);
    });
  } else {
    // The header announces the full size: for a body of 100 bytes cut after 10, Content-Length is
    // 100, the first call writes 10 bytes and the next, at offset 10, gives up.
    res.set_content_provider(shared->size(), content_type,
                             [shared, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset >= keep) return false;
                               return sink.write(shared->data() + offset, keep - offset);
                             });
  }
}

std::string reason_text(int status) {
  switch (status) {
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body too large";
    default: return "request failed";
  }
}

}  // namespace

struct Server::Impl {
  std::unique_ptr<Service> service;
  Router router;
  std::optional<ServerCert> cert;
  std::optional<Signer> signer;
  std::unique_ptr<httplib::Server> http;
  ClientConfig config;
  WebRoots web;
  int port = 0;
  std::thread thread;

  void dispatch(const httplib::Request& req, httplib::Response& res);
  void sign_and_log(const httplib::Request& req, httplib::Response& res);
  Answer answer(const httplib::Request& req);
};

// Runs the steps in a fixed order: route, forced status, sign-in, admin check, handler. A step
// that refuses ends the request with its own answer.
Answer Server::Impl::answer(const httplib::Request& req) {
  const std::string path = raw_path(req);
  const Router::Match match = router.match(req.method, path);
  if (!match.route) {
    if (match.path_known) return error_answer(405, "method not allowed");
    // Files are tried only for paths no template matches, so a route hides a file of the same
    // path. The router compares HEAD literally, so it gets 405 on a route added for GET alone.
    if (req.method == "GET" || req.method == "HEAD") {
      if (auto file = web_file(web, path)) return std::move(*file);
    }
    return error_answer(404, "not found");
  }
  // Taken before the sign-in check, so a forced status also reaches a request without a token. The
  // switches are asked with both the concrete path and the template.
  if (auto forced = service->switches().take_status(req.method + " " + path, req.method + " " + match.route->templ)) {
    if (forced->body.empty() && !forced->exact_body) return error_answer(forced->status, "injected status");
    return Answer(forced->status, forced->body);
  }
  Call call{req, match.params, {}, {}};
  if (match.route->access != Access::Public) {
    if (auto allowed = service->authorise(call); !allowed) return allowed.error();
    if (match.route->access == Access::Admin && !service->is_admin(call.user_id)) {
      return error_answer(403, "this needs a server admin account");
    }
  }
  Reply reply = match.route->handler(call);
  Answer out = reply ? std::move(*reply) : std::move(reply.error());
  // 500 is a failure of the server itself (its state database); 501 and 507
  // are answers it means to give.
  if (out.status == 500) record_server_error(*service, call.user_id, req.method + " " + match.route->templ, out);
  return out;
}

void Server::Impl::dispatch(const httplib::Request& req, httplib::Response& res) {
  Answer a = answer(req);
  res.status = a.status;
  if (a.status < 300) {
    // Headers that decide how a browser treats the body; a cut answer keeps
    // them too.
    for (const auto& [name, value] : a.headers) res.set_header(name, value);
    a.headers.clear();
  }
  const std::string path = raw_path(req);
  // answer() returns no route, so the route is looked up again. A path without one, such as a web
  // file, is never cut.
  const Router::Match match = router.match(req.method, path);
  if (match.route) {
    if (auto cut = service->switches().body_cut(req.method + " " + path, req.method + " " + match.route->templ)) {
      send_cut(res, std::move(a.body), a.content_type, *cut);
      return;
    }
  }
  res.set_content(a.body, a.content_type.c_str());
}

// Runs for every response the library is about to write, also those it made itself without
// dispatch(), such as a 413.
void Server::Impl::sign_and_log(const httplib::Request& req, httplib::Response& res) {
  const std::string nonce = req.get_header_value(std::string(verify::kNonceHeader).c_str());
  LoggedRequest logged{req.method, raw_path(req), res.status, req.has_header("x-qiro-nonce"),
                       req.get_header_value("Authorization").starts_with("Bearer ")};
  logged.query = raw_query(req);
  logged.authorization = req.get_header_value("Authorization");
  if (req.body.size() <= LoggedRequest::kLoggedBodyBytes) logged.body = req.body;
  logged.body_bytes = req.body.size();
  logged.body_sha256 = sha256_hex(req.body);
  service->switches().log_request(std::move(logged));
  if (!signer) return;
  const auto status = static_cast<std::uint16_t>(res.status);
  std::string signature;
  switch (service->switches().signature_mode()) {
    case SignatureMode::Good: signature = signer->sign_answer(nonce, status, res.body); break;
    // Signs a body other than the one sent, so the signature is well formed but does not verify.
    case SignatureMode::Bad: signature = signer->sign_answer(nonce, status, res.body + "tampered"); break;
    // Right body, but bound to a nonce the client never sent, like a replayed answer.
    case SignatureMode::OtherNonce: signature = signer->sign_answer(verify::new_request_nonce(), status, res.body); break;
    case SignatureMode::Absent: return;
  }
  res.set_header(std::string(verify::kSignatureHeader).c_str(), signature);
}

// Each failure is returned before the thread exists, so the half-built Impl can simply be
// destroyed. sodium_init() comes first because the key and the hashes use libsodium.
std::expected<std::unique_ptr<Server>, std::string> Server::start(Options options) {
  if (sodium_init() < 0) return std::unexpected("libsodium did not start");
  std::error_code ec;
  fs::create_directories(options.state_dir, ec);
  if (ec) return std::unexpected("cannot create " + options.state_dir.string() + ": " + ec.message());
  auto key = load_or_make_key(options.state_dir / "jwt.key");
  if (!key) return std::unexpected(key.error());
  auto store = Store::open(options.state_dir / "devserver.db");
  if (!store) return std::unexpected("cannot open the state database: " + store.error().display());

  auto impl = std::make_unique<Impl>();
  // options is copied here, as the rest of this function still reads it. The handlers keep a
  // reference to the Service, which the unique_ptr holds at a fixed address.
  impl->service = std::make_unique<Service>(options, std::move(*store), *key);
  add_auth_routes(impl->router, *impl->service);
  add_account_routes(impl->router, *impl->service);
  add_sync_routes(impl->router, *impl->service);
  add_page_routes(impl->router, *impl->service);
  add_mail_routes(impl->router, *impl->service);
  add_control_routes(impl->router, *impl->service);
  add_admin_routes(impl->router, *impl->service);
  // The options decide at each start which flags are on for everyone; the
  // accounts an admin switched a flag on for stay.
  for (const FlagInfo& info : impl->service->flag_catalogue()) {
    // A flag left out of the options is written as off, not skipped; otherwise it would stay on
    // from an earlier start.
    const bool on = std::ranges::find(options.flags, info.flag) != options.flags.end();
    if (auto set = impl->service->store().set_flag_for_all(info.flag, on); !set) {
      return std::unexpected("cannot store the feature flags: " + set.error().display());
    }
  }

  if (!options.https && !options.signing_key_file.empty()) {
    return std::unexpected("a signing key needs HTTPS: plain HTTP answers are not signed");
  }
  if (options.https) {
    // The root is made here at start, so a client cannot know it beforehand: its PEM, the
    // certificate's pin and the public signing key go into the config file.
    const Authority ca = Authority::create("qiro devserver root");
    impl->cert = issue_server_cert(ca, {options.host_name, "IP:127.0.0.1"});
    if (options.signing_key_file.empty()) {
      impl->signer.emplace();
    } else {
      auto signer = Signer::from_file(options.signing_key_file);
      if (!signer) return std::unexpected(signer.error());
      impl->signer.emplace(std::move(*signer));
    }
    impl->http = std::make_unique<httplib::SSLServer>(impl->cert->cert.get(), impl->cert->key.get());
    impl->config.pinned_host = options.host_name;
    impl->config.spki_pin = impl->cert->spki_pin();
    impl->config.trust_anchor_pem = ca.pem();
    impl->config.signing_pubkey_b64 = impl->signer->public_key_b64();
  } else {
    impl->http = std::make_unique<httplib::Server>();
  }
  if (!impl->http->is_valid()) return std::unexpected("the HTTP server could not be set up");
  impl->web = WebRoots{options.web_dir, options.releases_dir};

  Impl* self = impl.get();
  const auto dispatch = [self](const httplib::Request& req, httplib::Response& res) { self->dispatch(req, res); };
  // The library passes HEAD to its GET handlers too, which is how answer() comes to see it.
  impl->http->Get(".*", dispatch);
  impl->http->Post(".*", dispatch);
  impl->http->Put(".*", dispatch);
  impl->http->Patch(".*", dispatch);
  impl->http->Delete(".*", dispatch);
  impl->http->set_payload_max_length(options.max_body_bytes);
  // An answer's body follows its headers in a second write, which would
  // otherwise wait for the client's delayed acknowledgement (some 40 ms on
  // loopback) on every answer that carries one.
  impl->http->set_tcp_nodelay(true);
  // Fills in a body for errors the library raises itself; a body that dispatch() set is left as it
  // is. It runs before the post-routing handler, so the text set here is signed too.
  impl->http->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const Answer a = error_answer(res.status, reason_text(res.status));
    res.set_content(a.body, a.content_type.c_str());
    return httplib::Server::HandlerResponse::Handled;
  }));
  // Answers are signed over the bytes the client reads. The HTTP library
  // compresses after the handlers, for any client accepting an encoding (a
  // browser always does), so the signature would cover the compressed bytes;
  // on loopback compression buys nothing, and the request is the server's
  // own object, handed on as const.
  impl->http->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  impl->http->set_post_routing_handler(
      [self](const httplib::Request& req, httplib::Response& res) { self->sign_and_log(req, res); });

  // Port 0 lets the system choose a free one. On failure bind_to_any_port gives a negative number
  // and a failed bind_to_port leaves 0, so one test covers both.
  if (options.port == 0) {
    impl->port = impl->http->bind_to_any_port("127.0.0.1");
  } else if (impl->http->bind_to_port("127.0.0.1", options.port)) {
    impl->port = options.port;
  }
  if (impl->port <= 0) return std::unexpected("cannot bind 127.0.0.1:" + std::to_string(options.port));

  const std::string authority = (options.https ? options.host_name : std::string("127.0.0.1")) + ":" +
                                std::to_string(impl->port);
  impl->config.base_url = (options.https ? "https://" : "http://") + authority;
  // Maps the name to loopback without DNS: host dev.test on port 8443 gives
  // dev.test:8443:127.0.0.1.
  if (options.https) impl->config.resolve = authority + ":127.0.0.1";
  impl->service->set_base_url(impl->config.base_url);

  const fs::path config_file =
      options.client_config_file.empty() ? options.state_dir / "client.json" : options.client_config_file;
  // Written after the bind, as the address needs the real port, and before start() returns, so a
  // caller finds it complete.
  if (auto failed = write_client_config(config_file, impl->config)) {
    return std::unexpected("cannot write " + config_file.string() + ": " + *failed);
  }

  impl->thread = std::thread([self] { self->http->listen_after_bind(); });
  // stop() only ends a server that is already listening.
  while (!impl->http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The thread has to be joined before impl_ is destroyed: it uses the HTTP server, and destroying a
// joinable std::thread ends the process.
Server::~Server() {
  stop();
  wait();
}

int Server::port() const { return impl_->port; }
const std::string& Server::base_url() const { return impl_->config.base_url; }
const ClientConfig& Server::client_config() const { return impl_->config; }
Switches& Server::switches() { return impl_->service->switches(); }

void Server::stop() { impl_->http->stop(); }

// Blocks until the server stops listening; a later call returns at once, as a joined thread is no
// longer joinable.
void Server::wait() {
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace devserver
