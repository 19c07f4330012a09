// The stand-in server started in-process on 127.0.0.1 (HTTPS, signed
// answers) in a temporary state folder, and clients signed in to one of its
// accounts: the end-to-end tests of sync run two devices of one user
// against it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "calyra_app_shared/api/client.h"
#include "devserver/server.h"

namespace calyra_app_shared::testing {

class StandInServer {
 public:
  // Starts the server (pages of `pull_page_size` operations); a failure
  // fails the test and leaves running() false.
  explicit StandInServer(int pull_page_size = devserver::Options{}.pull_page_size);
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  devserver::Server& server() { return *server_; }
  // The folder of the server's state; its operations are in "devserver.db".
  const std::filesystem::path& state_dir() const { return state_dir_; }
  bool running() const { return server_ != nullptr; }

  // A new client (its own token slot, as another device would have) signed
  // in to the account of `email`, registered on first use; none, with the
  // test failed, when that does not work.
  std::optional<api::ApiClient> signed_in_client(const std::string& email);

 private:
  std::filesystem::path state_dir_;
  std::unique_ptr<devserver::Server> server_;
};

}  // namespace calyra_app_shared::testing
