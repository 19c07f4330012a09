// The pinned road in the window: the application of a test build against
// the stand-in server over HTTPS, taking the server's pin, root and signing
// key from its client configuration (--test-server-config), so the nonce,
// the answer's signature and the pin are all checked as against the real
// server. A good signature syncs; a bad one is a security error.
#include <gtest/gtest.h>

#include <httplib.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "gtk/support/controlled_program.h"
#include "gtk/support/stand_in_server.h"
#include "gtk/support/window_fixture.h"

namespace app_lib::gtk::testing {
namespace {

using nlohmann::json;

// Switches how the stand-in server at `url` signs its answers ("good",
// "bad", …).
bool sign(const std::string& url, const std::string& mode) {
  httplib::SSLClient client("127.0.0.1", std::stoi(url.substr(url.rfind(':') + 1)));
  client.enable_server_certificate_verification(false);  // the test's own call, not the application's
  auto answer = client.Post("/_dev/signature", json{{"mode", mode}}.dump(), "application/json");
  return answer && answer->status / 100 == 2;
}

json run(ControlledProgram& program, const std::string& body) { return run_in_page(program, body); }

TEST(PinnedRoad, AGoodSignatureSyncsAndABadOneIsASecurityError) {
  TempFolder folder;
  const auto client_config = folder.path() / "client.json";
  StandInServer server({"--https", "--state-dir", (folder.path() / "server").string(), "--client-config",
                        client_config.string()});
  ASSERT_TRUE(server.url().starts_with("https://")) << server.url();
  ControlledProgram program(QIRO_APP, folder.path(), {"--test-server-config=" + client_config.string()},
                            {{"QIRO_SERVER_URL", "http://127.0.0.1:9"}});
  ASSERT_TRUE(program.connect());
  json loaded = ask_when_loaded(program, "window.__QIRO_IPC__.invoke('current_auth')", nullptr);
  ASSERT_TRUE(loaded.contains("ok")) << loaded.dump();

  const json registered = run(program,
                              "return await window.__QIRO_IPC__.invoke('register', "
                              "{email: 'ann@example.com', password: 'a long enough password'});");
  ASSERT_TRUE(registered.contains("ok")) << registered.dump();
  EXPECT_EQ(registered["ok"]["email"], "ann@example.com") << registered.dump();
  EXPECT_EQ(run(program, "return await window.__QIRO_IPC__.invoke('sync_now');"), json({{"ok", nullptr}}));

  ASSERT_TRUE(sign(server.url(), "bad"));
  const json refused = run(program, R"(
    const ipc = window.__QIRO_IPC__;
    const kinds = [];
    const handler = ipc.callback((message) => kinds.push(JSON.stringify(message.payload)));
    await ipc.invoke("plugin:event|listen", {event: "sync-status", target: {kind: "Any"}, handler});
    const failed = await ipc.invoke("sync_now").then(() => "synced", (e) => e);
    return {failed, statuses: kinds};)");
  ASSERT_TRUE(refused.contains("ok")) << refused.dump();
  EXPECT_TRUE(refused["ok"]["failed"].get<std::string>().starts_with(
      "Sync blocked: the server's identity could not be verified."))
      << refused.dump();
  EXPECT_NE(refused["ok"]["statuses"].dump().find(R"(\"status\":\"security_error\")"), std::string::npos)
      << refused.dump();

  EXPECT_EQ(program.ask({{"command", "quit"}}), json({{"ok", nullptr}}));
  EXPECT_EQ(program.wait_exit(), 0);
}

}  // namespace
}  // namespace app_lib::gtk::testing
