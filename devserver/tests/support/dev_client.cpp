/*
 * Gives the tests a running server in a directory of its own and a client that checks the server's
 * signatures. The fixture builds its options, starts the server and only then creates the client
 * from the configuration the server reports. Requests go through send(), which returns failures as
 * text; call() builds on it and turns a failure into a test failure.
 */
#include "support/dev_client.h"

#include <unistd.h>

#include <atomic>

#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/pinning.h"

namespace devserver::testing {

namespace api = calyra_app_shared::api;
namespace http = calyra_app_shared::http;
namespace verify = calyra_app_shared::server_verify;

TempDir::TempDir() {
  static std::atomic<int> counter = 0;
  // The process id separates test programs running at once, and the counter separates directories
  // within one program.
  path_ = std::filesystem::temp_directory_path() /
          ("qiro-devserver-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears what an earlier process with the same id may have left.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

DevClient::DevClient(const ClientConfig& config)
    : config_(config), http_(calyra_app_shared::pinning::pinned_http_client(config.server_config())) {
  // Without https, or if the key does not decode, key_ keeps its initial value.
  if (config.https()) {
    auto key = verify::decode_public_key(*config.signing_pubkey_b64);
    if (key) key_ = *key;
  }
}

std::expected<Reply, std::string> DevClient::send(const std::string& method, const std::string& path,
                                                  std::optional<std::string> body, const std::string& token,
                                                  const std::string& content_type) const {
  http::Request request{method, config_.base_url + path, {}, std::move(body)};
  if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
  // Tested on request.body because the body parameter has been moved from by now.
  if (request.body) request.headers.emplace_back("Content-Type", content_type);
  auto answer = verify::send_verified(http_, key_, std::move(request));
  if (!answer) return std::unexpected(answer.error().display());
  return Reply{answer->status, answer->body, *answer};
}

Reply DevClient::call(const std::string& method, const std::string& path, std::optional<std::string> body,
                      const std::string& token) const {
  auto reply = send(method, path, std::move(body), token);
  EXPECT_TRUE(reply.has_value()) << method << " " << path << ": " << reply.error();
  // After a failure the caller gets an empty Reply, so the test carries on.
  return reply ? *reply : Reply{};
}

std::pair<std::string, std::string> DevClient::sign_up(const std::string& email, const std::string& password) {
  Reply r = call("POST", "/api/auth/register", api::to_json(api::RegisterRequest{email, password, std::nullopt}));
  // 409 means the address is already registered, so signing up twice logs in with the same
  // password.
  if (r.status == 409) r = call("POST", "/api/auth/login", api::to_json(api::LoginRequest{email, password}));
  EXPECT_EQ(r.status, 200) << r.body;
  const auto tokens = api::parse_auth_response(r.body);
  EXPECT_TRUE(tokens.has_value()) << r.body;
  if (!tokens) return {};
  return {tokens->access_token, tokens->refresh_token};
}

Options test_options(const std::filesystem::path& state_dir, bool https, int port) {
  Options options;
  options.state_dir = state_dir;
  options.https = https;
  options.port = port;
  return options;
}

void DevServerTest::SetUp() {
  Options options = test_options(state_.path(), https());
  // Runs after the defaults are set, so a derived fixture can override them.
  adjust(options);
  auto started = Server::start(std::move(options));
  ASSERT_TRUE(started.has_value()) << started.error();
  server_ = std::move(*started);
  // Has to follow the start, since the port is known only then.
  client_.emplace(server().client_config());
}

}  // namespace devserver::testing
