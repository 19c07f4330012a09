/*
 * Runs a local server and builds the application state around a client that points at it. The
 * server starts first, because its address and client configuration are known only from the
 * running instance. Tests then steer the answers and read the request log through the server's
 * switches, while the replaced pull task merely counts its runs.
 */
#include "support/devserver_app.h"

#include <stdexcept>

namespace app_lib::commands::testing {

namespace {

devserver::Options server_options(const std::filesystem::path& dir) {
  devserver::Options options = devserver::testing::test_options(dir, true);
  // Room for the large uploads of the import tests.
  options.max_body_bytes = 80 * 1024 * 1024;
  return options;
}

}  // namespace

RunningDevServer::RunningDevServer() {
  auto started = devserver::Server::start(server_options(dir.path()));
  if (!started) throw std::runtime_error("stand-in server: " + started.error());
  server = std::move(*started);
}

// Needs a started server. The server's own configuration goes in beside the address, so the client
// is set up to match this instance.
ApiClient RunningDevServer::client() const {
  auto client = ApiClient::with_base_url(server->base_url(), server->client_config().server_config());
  if (!client) throw std::runtime_error(client.error());
  return std::move(*client);
}

BackgroundTasks RunningDevServer::counting_tasks() const {
  BackgroundTasks tasks = default_background_tasks();
  // The lambda holds its own share of the counter, so a pull that runs late still has a valid
  // counter to raise.
  tasks.pull = [count = pulls](calyra_app_shared::runtime::Runtime&, const ApiClient&, const SharedDbSlot&) {
    ++*count;
    return PullOutcome{};
  };
  return tasks;
}

// RunningDevServer is the first base, so its server is up when client() and counting_tasks() are
// called for AppTest. Destruction runs the other way round, so the server outlives the state that
// talks to it.
DevServerAppTest::DevServerAppTest()
    : RunningDevServer(), AppTest(client(), counting_tasks()), dev_(server->client_config()) {}

void DevServerAppTest::sign_in(const std::string& email) {
  const auto [access, refresh] = dev_.sign_up(email);
  ASSERT_TRUE(state().api.adopt_session(email, access, refresh).has_value());
  // Cleared last, so that the requests made by the sign-up are not mistaken for those of the
  // command under test.
  switches().clear_requests();
}

void DevServerAppTest::answer(const std::string& route, int status, std::string body, int times) {
  switches().set_status(route, devserver::StatusOverride{status, times, std::move(body)});
}

std::vector<devserver::LoggedRequest> DevServerAppTest::requests() const {
  std::vector<devserver::LoggedRequest> seen;
  for (auto& r : server->switches().requests()) {
    // Matches on the start of the path, so "/_dev/reset" would be left out while "/v1/_dev/" would
    // stay.
    if (!r.path.starts_with("/_dev/")) seen.push_back(std::move(r));
  }
  return seen;
}

}  // namespace app_lib::commands::testing
