// The stand-in server: what the client's side of the protocol expects of
// the product's server, on 127.0.0.1, for tests and `make run`. Never linked
// into the application.
//
// It keeps its state in one SQLite file ("devserver.db") in the state
// folder: users (Argon2id password hashes), refresh tokens (stored hashed),
// devices seen, the operations with a per-user sequence number, saved-page
// contents and error reports. Its secret for access tokens is kept there too
// ("jwt.key", 0600), so tokens survive a restart; the TLS certificate is
// made anew at each start, and so is the signing key unless one is given.
//
// In-process use (tests):
//   auto server = devserver::Server::start({.state_dir = dir, .https = true});
//   auto config = (*server)->client_config().server_config();
//   (*server)->switches().set_quota(1000);
// The server stops when the object is destroyed.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devserver/client_config.h"
#include "devserver/switches.h"

namespace devserver {

struct Options {
  std::filesystem::path state_dir;      // created when missing
  bool https = false;                    // plain HTTP when false
  int port = 0;                          // 0: a free port
  std::string host_name = "api.qiro.test";  // the certificate's name (HTTPS)
  // Where the client configuration is written; empty: state_dir/client.json.
  std::filesystem::path client_config_file;
  // Feature flags of every account ("email" shows the mail module).
  std::vector<std::string> flags = {"email"};
  // New accounts start with a verified address unless this is set; the
  // verification token is "mailed" either way.
  bool new_accounts_unverified = false;
  // Largest request body; a larger one is answered 413.
  std::size_t max_body_bytes = 16 * 1024 * 1024 + 64 * 1024;
  // The local mailbox: one folder per mail folder, holding message files;
  // empty: state_dir/mailbox (made with "Inbox" and "Sent" when missing).
  std::filesystem::path mailbox_dir;
  // Operations per pull page.
  int pull_page_size = 500;
  // The built web interface, served at "/" beside the API: its files as they
  // are, index.html for any other path that is no file (the interface's own
  // routes); empty: no interface.
  std::filesystem::path web_dir;
  // The release feed ("latest.json") and the files it names, served under
  // "/releases/"; empty: none.
  std::filesystem::path releases_dir;
  // The key that signs answers (HTTPS): a PEM Ed25519 private key, or the
  // standard base64 of its 32-byte seed; empty: a fresh key at each start.
  std::filesystem::path signing_key_file;
  // Accounts that see the admin console, by e-mail (letter case does not
  // count); an address may be named before its account exists.
  std::vector<std::string> admin_emails;
};

class Server {
 public:
  // Binds 127.0.0.1, starts serving on its own threads and writes the
  // client configuration. Fails with a text when the state folder or its
  // database cannot be opened or the port cannot be bound.
  static std::expected<std::unique_ptr<Server>, std::string> start(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  int port() const;
  const std::string& base_url() const;
  const ClientConfig& client_config() const;
  Switches& switches();

  // Stops serving (also done by the destructor); wait() returns after it.
  void stop();
  // Blocks until the server has stopped.
  void wait();

  struct Impl;

 private:
  explicit Server(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
