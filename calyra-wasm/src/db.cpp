/*
 * Keeps the page's databases in one static map from handle to connection. open() does all its
 * preparing on a connection it alone holds and registers it last, so a failure at any step leaves
 * both map and counter untouched. get() lends out a pointer into the map, and free() ends that
 * pointer's life.
 */
#include "db.h"

#include <map>
#include <utility>

#include "calyra_app_shared/local/database.h"
#include "calyra_app_shared/vaults/lifecycle.h"
#include "sync.h"
#include "vaults.h"

namespace calyra_wasm::db {

namespace {

// The page's one thread is the only caller.
struct Open {
  // A std::map keeps its nodes in place, so a pointer from get() survives other databases being
  // opened or freed.
  std::map<std::int32_t, calyra_core::sql::Connection> databases;
  // Incremented before use and never set back: the first handle is 1, and a freed one is not given
  // out again.
  std::int32_t last_handle = 0;
};

Open& open_databases() {
  static Open state;
  return state;
}

}  // namespace

calyra::expected<std::int32_t, std::string> open(const std::string& path) {
  auto conn = calyra_app_shared::vaults::open_user_database(path);
  if (!conn) return calyra::unexpected(conn.error().display());
  if (auto dropped = calyra_app_shared::local::drop_seeded_inbox(*conn); !dropped) {
    return calyra::unexpected(dropped.error().display());
  }
  if (auto prepared = sync::prepare_sync(*conn); !prepared) return calyra::unexpected(prepared.error().display());
  Open& state = open_databases();
  const std::int32_t handle = ++state.last_handle;
  state.databases.emplace(handle, std::move(*conn));
  return handle;
}

const calyra_core::sql::Connection* get(std::int32_t handle) {
  Open& state = open_databases();
  auto it = state.databases.find(handle);
  return it == state.databases.end() ? nullptr : &it->second;
}

void free(std::int32_t handle) {
  Open& state = open_databases();
  auto it = state.databases.find(handle);
  if (it == state.databases.end()) return;
  // Has to come before the erase, which destroys the connection it is given.
  vaults::relock_before_close(it->second);
  state.databases.erase(it);
}

}  // namespace calyra_wasm::db
