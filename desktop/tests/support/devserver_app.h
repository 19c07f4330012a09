// A desktop test against the stand-in server: an HTTPS server (signed
// answers, pinned key) started before the AppState, whose client points at
// it. Signing in talks to the server directly and adopts the session on the
// state's client, so these tests need no sign-in command.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "devserver/server.h"
#include "support/app_fixture.h"
#include "support/dev_client.h"

namespace app_lib::commands::testing {

// Started first, so that the AppState can be given its client.
struct RunningDevServer {
  RunningDevServer();
  devserver::testing::TempDir dir;
  std::unique_ptr<devserver::Server> server;
  // How often the state's single pull ran (the pull itself does nothing).
  std::shared_ptr<std::atomic<int>> pulls = std::make_shared<std::atomic<int>>(0);

  ApiClient client() const;
  BackgroundTasks counting_tasks() const;
};

class DevServerAppTest : protected RunningDevServer, public AppTest {
 protected:
  DevServerAppTest();

  devserver::Switches& switches() { return server->switches(); }
  devserver::testing::DevClient& dev() { return dev_; }

  // Registers the address and stores its session on the state's client;
  // the request log starts empty afterwards.
  void sign_in(const std::string& email = "someone@example.com");

  // Every later request to `route` ("METHOD /path" or its template) is
  // answered with this status and body for `times` requests.
  void answer(const std::string& route, int status, std::string body, int times = 1);

  // The requests the server saw, leaving out the stand-in's control routes.
  std::vector<devserver::LoggedRequest> requests() const;

 private:
  devserver::testing::DevClient dev_;
};

}  // namespace app_lib::commands::testing
