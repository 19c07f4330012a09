/*
 * Starts a devserver in a fresh temporary folder and makes signed-in clients for it. A failed
 * start is recorded as a test failure and leaves server_ null, so check running() before
 * signed_in_client, which uses the server without looking. Signing in registers or logs in, parses
 * the tokens from the answer and hands them to the client; a failure at one of these steps gives
 * nullopt.
 */
#include "support/stand_in_server.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <system_error>

#include "calyra_app_shared/api/auth_records.h"
#include "calyra_app_shared/api/request_road.h"

namespace calyra_app_shared::testing {

namespace {

// Shared by register and login, so a second client can log in to an account the first one
// registered.
constexpr const char* kPassword = "password1";

// Registers, or signs in when the address is taken: the tokens' answer.
api::ApiResult<http::Response> sign_in(const api::ApiClient& client, const std::string& email) {
  const std::string url = client.base_url() + "/api/auth/";
  auto registered = api::send_signed(
      client, api::authorized_request(client, "POST", url + "register", "", std::nullopt,
                                      api::to_json(api::RegisterRequest{email, kPassword, std::nullopt})));
  // Only 409 leads to the login; another status or a failed request goes back as it is, for the
  // caller to report.
  if (!registered || registered->status != 409) return registered;
  return api::send_signed(client, api::authorized_request(client, "POST", url + "login", "", std::nullopt,
                                                          api::to_json(api::LoginRequest{email, kPassword})));
}

}  // namespace

StandInServer::StandInServer(int pull_page_size) {
  std::string templ = (std::filesystem::temp_directory_path() / "qiro-stand-in-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable string. state_dir_ is set only after
  // it succeeds, and the destructor removes nothing while that is empty.
  if (::mkdtemp(templ.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  state_dir_ = templ;
  devserver::Options options;
  options.state_dir = state_dir_;
  options.https = true;
  options.pull_page_size = pull_page_size;
  auto started = devserver::Server::start(options);
  if (!started) {
    ADD_FAILURE() << "stand-in server: " << started.error();
    return;
  }
  server_ = std::move(*started);
}

StandInServer::~StandInServer() {
  // The server goes first, since its state lives in the folder removed next. The error code keeps
  // a failed removal from throwing out of the destructor.
  server_.reset();
  std::error_code ec;
  if (!state_dir_.empty()) std::filesystem::remove_all(state_dir_, ec);
}

std::optional<api::ApiClient> StandInServer::signed_in_client(const std::string& email) {
  auto client = api::ApiClient::with_base_url(server_->base_url(), server_->client_config().server_config());
  if (!client) {
    ADD_FAILURE() << "client: " << client.error();
    return std::nullopt;
  }
  auto answer = sign_in(*client, email);
  if (!answer || answer->status != 200) {
    ADD_FAILURE() << "sign-in: " << (answer ? answer->body : answer.error().display());
    return std::nullopt;
  }
  auto tokens = api::parse_auth_response(answer->body);
  if (!tokens) {
    ADD_FAILURE() << "sign-in answer: " << answer->body;
    return std::nullopt;
  }
  auto adopted = client->adopt_session(email, tokens->access_token, tokens->refresh_token);
  if (!adopted) {
    ADD_FAILURE() << "session: " << adopted.error().display();
    return std::nullopt;
  }
  return std::move(*client);
}

}  // namespace calyra_app_shared::testing
