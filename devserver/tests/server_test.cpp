// Starting the server, its client configuration, the signatures of its
// answers and its answers to bad requests.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "calyra_app_shared/server_verify.h"
#include "support/dev_client.h"

namespace devserver::testing {
namespace {

namespace verify = calyra_app_shared::server_verify;

// A file that cannot be opened reads as an empty string, so the failure surfaces where the caller
// parses the text.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST_F(DevServerTest, WritesTheClientConfigurationItServesBy) {
  const auto written = parse_client_config(read_file(state_.path() / "client.json"));
  ASSERT_TRUE(written.has_value()) << written.error().display();
  EXPECT_EQ(written->base_url, server().base_url());
  EXPECT_EQ(written->base_url, "https://api.qiro.test:" + std::to_string(server().port()));
  // The entry has the form host:port:address and sends the test host name to the loopback address,
  // so no name lookup is needed. The port is in it as well, so it has to match the one in
  // base_url.
  EXPECT_EQ(written->resolve, "api.qiro.test:" + std::to_string(server().port()) + ":127.0.0.1");
  // Masked to the permission bits and compared for equality: the owner may read and write, and any
  // further bit for group or others fails the test.
  EXPECT_EQ(std::filesystem::status(state_.path() / "client.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A client built from the file alone gets signed answers.
  DevClient from_file(*written);
  const Reply r = from_file.call("GET", "/api/auth/me");
  // No token is sent, so 401 is the expected answer, and a refusal has to be signed like any
  // other.
  EXPECT_EQ(r.status, 401);
  EXPECT_NE(r.raw.header("x-qiro-signature"), nullptr);
}

TEST_F(DevServerTest, BadRequestsGetTheirStatusAndAnErrorObject) {
  struct Case {
    const char* name;
    const char* method;
    const char* path;
    std::optional<std::string> body;
    int status;
  };
  // The oversized body is 17 * 1024 * 1024 = 17,825,792 spaces, which is not valid JSON either.
  // Expecting 413 and not 400 means the size is judged before the content.
  const Case cases[] = {
      {"malformed json", "POST", "/api/auth/login", "{\"email\":", 400},
      {"duplicate key", "POST", "/api/auth/login", R"({"email":"a@b.c","email":"x@y.z","password":"p"})", 400},
      {"missing key", "POST", "/api/auth/login", R"({"email":"a@b.c"})", 400},
      {"trailing text", "POST", "/api/auth/login", R"({"email":"a@b.c","password":"p"} x)", 400},
      {"unknown path", "GET", "/api/nothing/here", std::nullopt, 404},
      {"wrong method", "GET", "/api/auth/login", std::nullopt, 405},
      {"oversized body", "POST", "/api/auth/login", std::string(17 * 1024 * 1024, ' '), 413},
  };
  for (const Case& c : cases) {
    const Reply r = client().call(c.method, c.path, c.body);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
    // Parsing without exceptions lets a body that is not JSON fail the check below under its case
    // name instead of ending the loop.
    const auto parsed = nlohmann::json::parse(r.body, nullptr, false);
    EXPECT_TRUE(parsed.is_object() && parsed.contains("error") && parsed["error"].is_string()) << c.name << ": " << r.body;
  }
}

TEST_F(DevServerTest, SignatureSwitchesBreakTheCheckTheWayTheyName) {
  struct Case {
    SignatureMode mode;
    const char* failure;
  };
  const Case cases[] = {
      {SignatureMode::Bad, "server failed a security check: response signature does not verify"},
      {SignatureMode::OtherNonce, "server failed a security check: response signature does not verify"},
      {SignatureMode::Absent, "server failed a security check: response is missing the server signature"},
  };
  // Uses send() and not call(), because call() would record the expected error as a test failure.
  // The mode stays set on the server until it is changed again.
  for (const Case& c : cases) {
    server().switches().set_signature_mode(c.mode);
    const auto r = client().send("GET", "/api/auth/me");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.failure);
  }
  server().switches().set_signature_mode(SignatureMode::Good);
  // The same client succeeds once the mode is back, so a failed check leaves nothing behind in it.
  EXPECT_TRUE(client().send("GET", "/api/auth/me").has_value());
}

TEST_F(DevServerTest, UnsignedServiceUnavailableStillPasses) {
  server().switches().set_signature_mode(SignatureMode::Absent);
  // The key is the method and the path with one space between them. Only this status is shown to
  // pass unsigned; the test above has the same request refused in Absent mode.
  server().switches().set_status("GET /api/auth/me", StatusOverride{503, 1, ""});
  const auto r = client().send("GET", "/api/auth/me");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->status, 503);
}

class PlainHttpTest : public DevServerTest {
 protected:
  // DevServerTest::SetUp reads this when it builds the options, so the override is all it takes to
  // start the server without TLS.
  bool https() const override { return false; }
};

TEST_F(PlainHttpTest, ServesLoopbackWithoutSignatures) {
  EXPECT_EQ(server().base_url(), "http://127.0.0.1:" + std::to_string(server().port()));
  EXPECT_FALSE(server().client_config().https());
  const Reply r = client().call("GET", "/api/auth/me");
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.raw.header("x-qiro-signature"), nullptr);
}

// Starts its servers by hand, since the fixture would already have one running.
TEST(DevServerStart, TakesAFreePortOrTheOneAsked) {
  TempDir a, b;
  auto first = Server::start(test_options(a.path(), false));
  ASSERT_TRUE(first.has_value()) << first.error();
  const int port = (*first)->port();
  EXPECT_GT(port, 0);
  // Destroys the first server so that its port is free again; the second start asks for that same
  // number and could not bind it otherwise.
  first->reset();
  auto again = Server::start(test_options(b.path(), false, port));
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ((*again)->port(), port);
}

}  // namespace
}  // namespace devserver::testing
