// The client against HTTPS servers on 127.0.0.1 with certificates made here:
// the key pin, the signature check of whole answers, and redirects.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "calyra_app_shared/pinning.h"
#include "calyra_app_shared/server_verify.h"
#include "support/loopback_server.h"
#include "support/test_signer.h"
#include "support/test_tls.h"

namespace calyra_app_shared {
namespace {

using testing::issue_server_cert;
using testing::LoopbackServer;
using testing::ServerCert;
using testing::TestCa;
using testing::TestSigner;

constexpr const char* kPinMismatchDisplay =
    "server failed a security check: the server's TLS key does not match the pinned key";

class TransportTest : public ::testing::Test {
 protected:
  TestCa ca = TestCa::create("qiro test root");
  ServerCert cert = issue_server_cert(ca, {"api.test", "other.test", "IP:127.0.0.1"});
  ServerCert other_key = issue_server_cert(ca, {"api.test"});
  TestSigner signer;

  ServerConfig config_for(const LoopbackServer& server, std::vector<std::string> pins) const {
    ServerConfig config;
    config.pinned_hosts = {"api.test"};
    config.pinned_spki_sha256_b64 = std::move(pins);
    config.trust_roots_pem = ca.pem();
    config.signing_pubkey_b64 = signer.public_key_b64();
    config.resolve_overrides = {server.resolve_entry("api.test"), server.resolve_entry("other.test")};
    return config;
  }

  static http::Request get(const std::string& url) { return http::Request{"GET", url, {}, std::nullopt}; }

  server_verify::PublicKey key() const { return signer.public_key(); }
};

TEST_F(TransportTest, MatchingPinPasses) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {cert.spki_pin()}));
  const auto answer = client.send(get(server.url("api.test") + "/hello"));
  ASSERT_TRUE(answer.has_value()) << answer.error().text;
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "ok");
}

TEST_F(TransportTest, AnotherKeyFailsWithThePinText) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {other_key.spki_pin()}));
  for (const std::string host : {"api.test", "API.Test"}) {
    const auto answer = client.send(get(server.url(host) + "/"));
    ASSERT_FALSE(answer.has_value()) << host;
    const api::ApiError reported = pinning::pin_mismatch_message(answer.error());
    ASSERT_TRUE(reported.is<api::ServerAuthFailure>()) << host << ": " << reported.debug();
    EXPECT_EQ(reported.display(), kPinMismatchDisplay);
  }
  // The signed road reports it the same way.
  const auto signed_answer = server_verify::send_verified(client, key(), get(server.url("api.test") + "/"));
  ASSERT_FALSE(signed_answer.has_value());
  EXPECT_EQ(signed_answer.error().display(), kPinMismatchDisplay);
}

TEST_F(TransportTest, UnusablePinsAreSkipped) {
  LoopbackServer server(cert);
  const auto second_matches =
      pinning::pinned_http_client(config_for(server, {"not base64", cert.spki_pin()}));
  EXPECT_TRUE(second_matches.send(get(server.url("api.test") + "/")).has_value());

  const auto none_usable = pinning::pinned_http_client(config_for(server, {"not base64", "AAAA"}));
  const auto answer = none_usable.send(get(server.url("api.test") + "/"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(pinning::pin_mismatch_message(answer.error()).display(), kPinMismatchDisplay);
}

TEST_F(TransportTest, OnlyPinnedHostNamesAreChecked) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {other_key.spki_pin()}));
  for (const std::string host : {"other.test", "127.0.0.1"}) {
    const auto answer = client.send(get(server.url(host) + "/"));
    ASSERT_TRUE(answer.has_value()) << host << ": " << answer.error().text;
    EXPECT_EQ(answer->status, 200);
  }
}

TEST_F(TransportTest, ChainFailuresAreNotPinFailures) {
  LoopbackServer server(cert);
  ServerConfig untrusted = config_for(server, {other_key.spki_pin()});
  untrusted.trust_roots_pem = TestCa::create("some other root").pem();
  const auto answer = pinning::pinned_http_client(untrusted).send(get(server.url("api.test") + "/"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_FALSE(pinning::pin_mismatch_message(answer.error()).is<api::ServerAuthFailure>())
      << answer.error().text;

  // The system's roots are not consulted either: no roots, no connection.
  ServerConfig no_roots = config_for(server, {cert.spki_pin()});
  no_roots.trust_roots_pem.clear();
  EXPECT_FALSE(pinning::pinned_http_client(no_roots).send(get(server.url("other.test") + "/")).has_value());

  const ServerCert expired = issue_server_cert(ca, {"api.test"}, /*expired=*/true);
  LoopbackServer stale(expired);
  const auto stale_answer =
      pinning::pinned_http_client(config_for(stale, {other_key.spki_pin()})).send(get(stale.url("api.test") + "/"));
  ASSERT_FALSE(stale_answer.has_value());
  EXPECT_FALSE(pinning::pin_mismatch_message(stale_answer.error()).is<api::ServerAuthFailure>())
      << stale_answer.error().text;
}

// Answers signed by the test's key, with one part of the signed message
// changed as the test asks.
enum class Tamper { None, Label, Nonce, Status, Body };

LoopbackServer::Handler signing_handler(const TestSigner& signer, Tamper tamper,
                                        const std::string& signature_header = "x-qiro-signature") {
  return [&signer, tamper, signature_header](const httplib::Request& req, httplib::Response& res) {
    const std::string nonce = req.get_header_value("x-qiro-nonce");
    const std::string body = R"({"answer":42})";
    std::string message;
    switch (tamper) {
      case Tamper::None: message = server_verify::signed_message(nonce, 200, body); break;
      case Tamper::Label:
        message = "qiro-api-sig-v0" + server_verify::signed_message(nonce, 200, body).substr(15);
        break;
      case Tamper::Nonce:
        message = server_verify::signed_message(server_verify::new_request_nonce(), 200, body);
        break;
      case Tamper::Status: message = server_verify::signed_message(nonce, 201, body); break;
      case Tamper::Body: message = server_verify::signed_message(nonce, 200, body + "\n"); break;
    }
    res.status = 200;
    res.set_header(signature_header, signer.sign(message));
    res.set_content(body, "application/json");
  };
}

TEST_F(TransportTest, GoodSignaturePassesAndEachTamperedPartFails) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {cert.spki_pin()}));
  const std::string url = server.url("api.test") + "/api/thing";

  for (const std::string header : {"x-qiro-signature", "X-Qiro-Signature"}) {
    server.set_handler(signing_handler(signer, Tamper::None, header));
    const auto answer = server_verify::send_verified(client, key(), get(url));
    ASSERT_TRUE(answer.has_value()) << header << ": " << answer.error().display();
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body, R"({"answer":42})");
  }

  for (const Tamper tamper : {Tamper::Label, Tamper::Nonce, Tamper::Status, Tamper::Body}) {
    server.set_handler(signing_handler(signer, tamper));
    const auto answer = server_verify::send_verified(client, key(), get(url));
    ASSERT_FALSE(answer.has_value()) << static_cast<int>(tamper);
    ASSERT_TRUE(answer.error().is<api::ServerAuthFailure>());
    EXPECT_EQ(answer.error().display(), "server failed a security check: response signature does not verify")
        << static_cast<int>(tamper);
  }
}

TEST_F(TransportTest, ReplayedAnswerToAnotherNonceFails) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {cert.spki_pin()}));
  std::mutex mutex;
  std::optional<std::pair<std::string, std::string>> recorded;  // signature, body
  std::vector<std::string> nonces;
  server.set_handler([&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    nonces.push_back(req.get_header_value("x-qiro-nonce"));
    if (!recorded) {
      const std::string body = "first answer";
      recorded.emplace(signer.sign_answer(nonces.back(), 200, body), body);
    }
    res.set_header("x-qiro-signature", recorded->first);
    res.set_content(recorded->second, "text/plain");
  });
  const std::string url = server.url("api.test") + "/api/thing";
  ASSERT_TRUE(server_verify::send_verified(client, key(), get(url)).has_value());
  const auto replayed = server_verify::send_verified(client, key(), get(url));
  ASSERT_FALSE(replayed.has_value());
  EXPECT_EQ(replayed.error().display(), "server failed a security check: response signature does not verify");
  ASSERT_EQ(nonces.size(), 2u);
  EXPECT_NE(nonces[0], nonces[1]);
}

TEST_F(TransportTest, UnsignedAnswers) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {cert.spki_pin()}));
  const std::string url = server.url("api.test") + "/api/thing";
  struct Case {
    int status;
    bool passes;
  };
  for (const Case c : {Case{503, true}, Case{429, true}, Case{200, false}, Case{401, false}}) {
    server.set_handler([&](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      res.set_content("unsigned", "text/plain");
    });
    const auto answer = server_verify::send_verified(client, key(), get(url));
    if (c.passes) {
      ASSERT_TRUE(answer.has_value()) << c.status;
      EXPECT_EQ(answer->status, c.status);
      EXPECT_EQ(answer->body, "unsigned");
    } else {
      ASSERT_FALSE(answer.has_value()) << c.status;
      EXPECT_EQ(answer.error().display(),
                "server failed a security check: response is missing the server signature");
    }
  }
}

TEST_F(TransportTest, WithoutAKeyNoNonceIsSentAndNothingIsChecked) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {cert.spki_pin()}));
  server.set_handler([](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.has_header("x-qiro-nonce") ? "nonce" : "none", "text/plain");
  });
  const auto answer = server_verify::send_verified(client, std::nullopt, get(server.url("other.test") + "/"));
  ASSERT_TRUE(answer.has_value()) << answer.error().display();
  EXPECT_EQ(answer->body, "none");
}

TEST_F(TransportTest, RedirectIsNotFollowed) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {cert.spki_pin()}));
  std::atomic<int> target_hits{0};
  const std::string target = server.url("other.test") + "/target";
  server.set_handler([&](const httplib::Request& req, httplib::Response& res) {
    if (req.path == "/target") {
      ++target_hits;
      res.set_content("moved here", "text/plain");
    } else {
      res.set_redirect(target);
    }
  });
  http::Request request = get(server.url("api.test") + "/start");
  request.headers.emplace_back("Authorization", "Bearer secret");
  const auto answer = client.send(request);
  ASSERT_TRUE(answer.has_value()) << answer.error().text;
  EXPECT_EQ(answer->status, 302);
  ASSERT_NE(answer->header("location"), nullptr);
  EXPECT_EQ(*answer->header("Location"), target);
  EXPECT_EQ(target_hits.load(), 0);
}

TEST_F(TransportTest, PostsBodiesAndServesThreadsAtOnce) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {cert.spki_pin()}));
  server.set_handler([](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
  });
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        const std::string body = "{\"n\":" + std::to_string(t * 10 + i) + "}";
        const http::Request request{"POST", server.url("api.test") + "/api/echo",
                                    {{"Content-Type", "application/json"}}, body};
        const auto answer = client.send(request);
        if (answer && answer->body == "POST application/json " + body) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 20);
}

TEST_F(TransportTest, SequentialRequestsReuseTheConnection) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {cert.spki_pin()}));
  server.set_handler([](const httplib::Request& req, httplib::Response& res) {
    res.set_content(std::to_string(req.remote_port), "text/plain");
  });
  const http::Request request{"GET", server.url("api.test") + "/api/port", {}, std::nullopt};
  const auto first = client.send(request);
  const auto second = client.send(request);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->body, second->body);
}

TEST(UrlForDisplay, DropsUserInformation) {
  struct Case {
    const char* url;
    const char* shown;
  } cases[] = {
      {"https://user:secret@api.test/x?a=b", "https://api.test/x?a=b"},
      {"https://user@api.test", "https://api.test"},
      {"https://api.test/path@x", "https://api.test/path@x"},
      {"https://api.test?q=a@b", "https://api.test?q=a@b"},
      {"https://a:b@c@api.test/", "https://api.test/"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases) EXPECT_EQ(http::url_for_display(c.url), c.shown) << c.url;
}

TEST_F(TransportTest, FailureTextsNeverCarryUrlCredentials) {
  LoopbackServer server(cert);
  const auto client = pinning::pinned_http_client(config_for(server, {"AAAA"}));
  std::string url = server.url("api.test");
  url.insert(url.find("://") + 3, "me:hunter2@");
  const auto answer = client.send({"GET", url + "/api/x", {}, std::nullopt});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text.find("hunter2"), std::string::npos) << answer.error().text;
}

}  // namespace
}  // namespace calyra_app_shared
