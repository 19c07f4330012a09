// The client's side of a test against the stand-in server: a server started
// in-process on 127.0.0.1 (plain HTTP or HTTPS) and requests sent through
// the client's own HTTP client and signature check, configured from the
// server's client configuration.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "calyra_app_shared/http_client.h"
#include "calyra_app_shared/server_verify.h"
#include "devserver/server.h"

namespace devserver::testing {

// A fresh state folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Reply {
  std::uint16_t status = 0;
  std::string body;
  calyra_app_shared::http::Response raw;
};

class DevClient {
 public:
  explicit DevClient(const ClientConfig& config);

  // Sends through send_verified (nonce and signature check when the server
  // speaks HTTPS); a failure of the road is reported as its display text.
  std::expected<Reply, std::string> send(const std::string& method, const std::string& path,
                                         std::optional<std::string> body = std::nullopt,
                                         const std::string& token = "",
                                         const std::string& content_type = "application/json") const;
  // As send, but fails the test on a road failure.
  Reply call(const std::string& method, const std::string& path, std::optional<std::string> body = std::nullopt,
             const std::string& token = "") const;

  // Registers (or signs in) and answers the access and refresh tokens.
  std::pair<std::string, std::string> sign_up(const std::string& email, const std::string& password = "password1");

  const ClientConfig& config() const { return config_; }

 private:
  ClientConfig config_;
  calyra_app_shared::http::Client http_;
  std::optional<calyra_app_shared::server_verify::PublicKey> key_;
};

// Options for a test server: its state folder, HTTPS or plain HTTP, a free
// port, the rest as built in.
Options test_options(const std::filesystem::path& state_dir, bool https = true, int port = 0);

// A fixture: one server (HTTPS unless plain_http()) and a client for it.
class DevServerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  virtual bool https() const { return true; }
  // Changes a fixture's options before its server starts.
  virtual void adjust(Options&) {}

  Server& server() { return *server_; }
  DevClient& client() { return *client_; }

  TempDir state_;
  std::unique_ptr<Server> server_;
  std::optional<DevClient> client_;
};

}  // namespace devserver::testing
