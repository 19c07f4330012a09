// A scripted API server for the request road: a loopback HTTPS server under
// the pinned name "api.test" whose answers are signed for each request's
// nonce, and clients configured to trust, pin and verify it. Each test
// scripts the answers and reads back the requests it received.
#pragma once

#include <httplib.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "calyra_app_shared/api/client.h"
#include "support/loopback_server.h"
#include "support/test_signer.h"
#include "support/test_tls.h"

namespace calyra_app_shared::testing {

struct Reply {
  int status = 200;
  std::string body;
  bool sign = true;
};

// What the server saw of one request.
struct Seen {
  std::string method;
  std::string target;  // path and query as sent
  std::string authorization;
  bool has_authorization = false;
  std::string content_type;
  std::string body;
};

class ApiTestServer {
 public:
  using Script = std::function<Reply(const httplib::Request&)>;

  ApiTestServer();

  // Replaces the script; without one every request gets 200 "{}".
  void script(Script script);
  std::vector<Seen> seen() const;
  std::vector<Seen> seen_at(const std::string& path) const;

  // A configuration that trusts and pins this server for "api.test".
  ServerConfig config() const;
  // A client of "https://api.test:<port>": pinned, signed and verified.
  api::ApiClient client() const;

 private:
  void answer(const httplib::Request& req, httplib::Response& res);

  TestCa ca_ = TestCa::create("qiro road root");
  ServerCert cert_ = issue_server_cert(ca_, {"api.test"});
  TestSigner signer_;
  mutable std::mutex mutex_;
  Script script_;
  std::vector<Seen> seen_;
  LoopbackServer server_{cert_};
};

// A JSON Web Token whose payload is `payload_json` (header and signature are
// placeholders).
std::string token_with_payload(const std::string& payload_json);
// A token for the user: {"sub":"<user_id>"} plus a marker making it unique.
std::string token_for(const std::string& user_id, const std::string& marker = "");

}  // namespace calyra_app_shared::testing
