/*
 * Answers requests over loopback HTTPS from a script and builds client settings that accept those
 * answers. Each request is recorded first, then given to the current script, and the reply is
 * signed for the nonce that the request carried. The script and the record are shared between the
 * server's handler and the test, so both are reached under one mutex. The configuration takes its
 * pin, trust root, signing key and name override from this same server object.
 */
#include "support/api_test_server.h"

#include <algorithm>

#include "calyra_core/base64.h"

namespace calyra_app_shared::testing {

ApiTestServer::ApiTestServer() {
  server_.set_handler([this](const httplib::Request& req, httplib::Response& res) { answer(req, res); });
}

void ApiTestServer::script(Script script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

std::vector<Seen> ApiTestServer::seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

std::vector<Seen> ApiTestServer::seen_at(const std::string& path) const {
  std::vector<Seen> out;
  for (auto& s : seen()) {
    // Compares the path alone: "/a?x=1" counts as "/a", and a target without a query is compared
    // whole.
    if (s.target.substr(0, s.target.find('?')) == path) out.push_back(s);
  }
  return out;
}

void ApiTestServer::answer(const httplib::Request& req, httplib::Response& res) {
  Script script;
  {
    std::lock_guard lock(mutex_);
    seen_.push_back(Seen{req.method, req.target, req.get_header_value("Authorization"),
                         req.has_header("Authorization"), req.get_header_value("Content-Type"), req.body});
    // The script is copied and then run outside the lock, so it may block or call seen() without a
    // deadlock.
    script = script_;
  }
  const Reply reply = script ? script(req) : Reply{200, "{}"};
  res.status = reply.status;
  if (reply.sign) {
    res.set_header("x-qiro-signature",
                   signer_.sign_answer(req.get_header_value("x-qiro-nonce"),
                                       static_cast<std::uint16_t>(reply.status), reply.body));
  }
  res.set_content(reply.body, "application/json");
}

ServerConfig ApiTestServer::config() const {
  ServerConfig config;
  config.pinned_hosts = {"api.test"};
  config.pinned_spki_sha256_b64 = {cert_.spki_pin()};
  config.trust_roots_pem = ca_.pem();
  config.signing_pubkey_b64 = signer_.public_key_b64();
  config.resolve_overrides = {server_.resolve_entry("api.test")};
  return config;
}

api::ApiClient ApiTestServer::client() const {
  return api::ApiClient::with_base_url(server_.url("api.test") + "/", config()).value();
}

std::string token_with_payload(const std::string& payload_json) {
  std::string text = calyra_core::base64::encode(
      std::span(reinterpret_cast<const std::uint8_t*>(payload_json.data()), payload_json.size()));
  // Tokens use the URL-safe base64 alphabet without padding, so the standard text is converted.
  std::replace(text.begin(), text.end(), '+', '-');
  std::replace(text.begin(), text.end(), '/', '_');
  while (!text.empty() && text.back() == '=') text.pop_back();
  return "eyJhbGciOiJFZERTQSJ9." + text + ".c2ln";
}

std::string token_for(const std::string& user_id, const std::string& marker) {
  return token_with_payload(R"({"sub":")" + user_id + R"(","m":")" + marker + R"("})");
}

}  // namespace calyra_app_shared::testing
