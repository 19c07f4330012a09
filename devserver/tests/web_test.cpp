// The web edition's side of the server: the built interface and the release
// feed beside the API, the tickets a browser opens downloads and new tabs
// with, the headers that keep the user's own content from running on the
// session's origin, and a signing key read from a file.
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "calyra_core/base64.h"
#include "calyra_sync/push.h"
#include "support/dev_client.h"

namespace devserver::testing {
namespace {

namespace fs = std::filesystem;
using calyra_sync::EntityType;
using calyra_sync::SyncOperation;

void write_file(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string header_of(const Reply& r, const char* name) {
  const std::string* value = r.raw.header(name);
  return value ? *value : "<none>";
}

class WebTest : public DevServerTest {
 protected:
  bool https() const override { return false; }
  void adjust(Options& options) override {
    const fs::path web = files_.path() / "dist";
    write_file(web / "index.html", "<!doctype html><title>app</title>");
    write_file(web / "assets" / "engine.wasm", std::string("\0asm", 4));
    write_file(web / "assets" / "index.js", "console.log(1)");
    write_file(web / "badges" / "google-play.png", "png");
    write_file(files_.path() / "secret.txt", "outside");
    fs::create_symlink(files_.path() / "secret.txt", web / "assets" / "leak.txt");
    write_file(files_.path() / "releases" / "latest.json", R"({"version":"1.2.3"})");
    options.web_dir = web;
    options.releases_dir = files_.path() / "releases";
  }
  TempDir files_;
};

TEST_F(WebTest, ServesTheInterfaceBesideTheApi) {
  struct Case {
    const char* path;
    int status;
    const char* type;  // content type's start; null: not checked
    const char* body;  // null: not checked
  };
  const Case cases[] = {
      {"/", 200, "text/html", "<!doctype html><title>app</title>"},
      {"/verify-email?token=abc", 200, "text/html", "<!doctype html><title>app</title>"},
      {"/todo/", 200, "text/html", "<!doctype html><title>app</title>"},
      {"/assets/engine.wasm", 200, "application/wasm", nullptr},
      {"/assets/index.js", 200, "text/javascript", "console.log(1)"},
      {"/badges/google-play.png", 200, "image/png", "png"},
      {"/releases/latest.json", 200, "application/json", R"({"version":"1.2.3"})"},
      {"/assets/missing.js", 404, "application/json", nullptr},
      {"/releases/missing.zip", 404, "application/json", nullptr},
      {"/api/nothing", 404, "application/json", nullptr},
      {"/_dev/nothing", 404, "application/json", nullptr},
      // Nothing outside the folders is reachable, by dots, encoded slashes or links.
      {"/assets/%2e%2e/%2e%2e/secret.txt", 404, nullptr, nullptr},
      {"/assets/..%2F..%2Fsecret.txt", 404, nullptr, nullptr},
      {"/releases/%2e%2e/secret.txt", 404, nullptr, nullptr},
      {"/assets/leak.txt", 404, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const Reply r = client().call("GET", c.path);
    EXPECT_EQ(r.status, c.status) << c.path;
    if (c.type) {
      EXPECT_TRUE(header_of(r, "Content-Type").starts_with(c.type)) << c.path << ": " << header_of(r, "Content-Type");
    }
    if (c.body) {
      EXPECT_EQ(r.body, c.body) << c.path;
    }
    EXPECT_EQ(r.body.find("outside"), std::string::npos) << c.path;
  }
  // The API still answers as before, and only GET reaches the files.
  EXPECT_EQ(client().call("GET", "/api/auth/me").status, 401);
  EXPECT_EQ(client().call("POST", "/verify-email", std::string("{}")).status, 404);
}

class TicketTest : public DevServerTest {
 protected:
  void SetUp() override {
    DevServerTest::SetUp();
    token = client().sign_up("a@example.com").first;
    other = client().sign_up("b@example.com").first;
    SyncOperation op{std::nullopt, "d1", EntityType::SavedPage, kPage, calyra_sync::OpKind::Create,
                     std::nullopt, nlohmann::json{{"title", "T"}, {"url", "https://example.com"}}, "2026-01-01 00:00:00.000"};
    // A pushed page gets its saved copy at once.
    ASSERT_EQ(client().call("POST", "/api/sync/push", calyra_sync::to_json(calyra_sync::PushRequest{"d1", {op}}), token).status, 200);
  }
  std::string ticket(const std::string& path, const std::string& who) {
    const Reply r = client().call("POST", path, std::string("{}"), who);
    EXPECT_EQ(r.status, 200) << path << ": " << r.body;
    const auto parsed = nlohmann::json::parse(r.body, nullptr, false);
    return parsed.is_object() && parsed.contains("token") ? parsed["token"].get<std::string>() : "";
  }
  static constexpr const char* kPage = "5b0e6c9e-3f2a-4c1d-9a7b-1c2d3e4f5a6b";
  std::string token, other;
};

TEST_F(TicketTest, ContentTicketsOpenOneCopyOnceAndSandboxed) {
  const std::string content = std::string("/api/saved_pages/") + kPage + "/content";
  const std::string ct = ticket(content + "_token", token);
  ASSERT_FALSE(ct.empty());
  const Reply page = client().call("GET", content + "?ct=" + ct);
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(header_of(page, "Content-Security-Policy"), "sandbox");
  EXPECT_EQ(header_of(page, "X-Content-Type-Options"), "nosniff");
  // The bearer token still opens it for the native client, sandboxed too.
  const Reply native = client().call("GET", content, std::nullopt, token);
  EXPECT_EQ(native.status, 200);
  EXPECT_EQ(native.body, page.body);
  EXPECT_EQ(header_of(native, "Content-Security-Policy"), "sandbox");

  struct Case {
    const char* name;
    std::string path;
    int status;
  };
  const std::string export_ct = ticket("/api/account/export_token", token);
  const std::string fresh = ticket(content + "_token", token);
  const Case refused[] = {
      {"used up", content + "?ct=" + ct, 403},
      {"forged", content + "?ct=forged", 403},
      {"empty", content + "?ct=", 403},
      {"of the export", content + "?ct=" + export_ct, 403},
      {"for another page", "/api/saved_pages/00000000-0000-4000-8000-000000000000/content?ct=" + fresh, 403},
      {"no ticket, no token", content, 401},
  };
  for (const Case& c : refused) EXPECT_EQ(client().call("GET", c.path).status, c.status) << c.name;
  // A ticket refused for the wrong page is used up all the same.
  EXPECT_EQ(client().call("GET", content + "?ct=" + fresh).status, 403);

  EXPECT_EQ(client().call("POST", "/api/saved_pages/00000000-0000-4000-8000-000000000000/content_token",
                          std::string("{}"), token).status, 404);
  EXPECT_EQ(client().call("POST", content + "_token", std::string("{}"), other).status, 404) << "another account's page";
  EXPECT_EQ(client().call("POST", content + "_token", std::string("{}")).status, 401);
}

TEST_F(TicketTest, ExportTicketsDownloadTheirOwnAccountOnce) {
  const std::string ct = ticket("/api/account/export_token", token);
  const Reply zip = client().call("GET", "/api/account/export?ct=" + ct);
  ASSERT_EQ(zip.status, 200) << zip.body;
  EXPECT_EQ(zip.body.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_TRUE(header_of(zip, "Content-Disposition").starts_with("attachment;")) << header_of(zip, "Content-Disposition");
  EXPECT_EQ(client().call("GET", "/api/account/export?ct=" + ct).status, 403) << "used up";
  EXPECT_EQ(client().call("GET", "/api/account/export").status, 401);
  // The other account's ticket exports the other account (no saved copy there).
  const Reply theirs = client().call("GET", "/api/account/export?ct=" + ticket("/api/account/export_token", other));
  ASSERT_EQ(theirs.status, 200);
  EXPECT_EQ(theirs.body.find("pages/"), std::string::npos);
  EXPECT_NE(zip.body.find(std::string("pages/") + kPage), std::string::npos);
  EXPECT_EQ(client().call("POST", "/api/account/export_token", std::string("{}")).status, 401);
}

std::string seed_base64(unsigned char fill) {
  std::vector<std::uint8_t> seed(32, fill);
  return calyra_core::base64::encode(seed);
}

std::string public_of(unsigned char fill) {
  std::array<unsigned char, 32> seed{};
  seed.fill(fill);
  std::array<unsigned char, 32> pub{};
  std::array<unsigned char, 64> secret{};
  EXPECT_EQ(sodium_init() >= 0, true);
  crypto_sign_seed_keypair(pub.data(), secret.data(), seed.data());
  return calyra_core::base64::encode(pub);
}

// An Ed25519 private key in PKCS#8 PEM whose seed is 32 bytes of 0x07, as
// "openssl genpkey -algorithm ed25519" writes one.
constexpr const char* kPemOfSevens =
    "-----BEGIN PRIVATE KEY-----\n"
    "MC4CAQAwBQYDK2VwBCIEIAcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcH\n"
    "-----END PRIVATE KEY-----\n";

TEST(SigningKeyFile, SignsWithTheKeyItNames) {
  struct Case {
    const char* name;
    std::string content;
    bool https;
    std::optional<std::string> pub;  // none: the start fails
  };
  const Case cases[] = {
      {"base64 seed", seed_base64(5) + "\n", true, public_of(5)},
      {"pem", kPemOfSevens, true, public_of(7)},
      {"short seed", calyra_core::base64::encode(std::vector<std::uint8_t>(16, 1)), true, std::nullopt},
      {"not a key", "hello", true, std::nullopt},
      {"plain http", seed_base64(5), false, std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir.path() / "signing.key", c.content);
    Options options = test_options(dir.path() / "state", c.https);
    options.signing_key_file = dir.path() / "signing.key";
    auto server = Server::start(options);
    if (!c.pub) {
      EXPECT_FALSE(server.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(server.has_value()) << c.name << ": " << server.error();
    EXPECT_EQ((*server)->client_config().signing_pubkey_b64, c.pub) << c.name;
    // The client holding that key accepts the answers.
    DevClient client((*server)->client_config());
    EXPECT_TRUE(client.send("GET", "/api/auth/me").has_value()) << c.name;
  }
  TempDir dir;
  Options missing = test_options(dir.path() / "state", true);
  missing.signing_key_file = dir.path() / "none.key";
  EXPECT_FALSE(Server::start(missing).has_value());
}

}  // namespace
}  // namespace devserver::testing
