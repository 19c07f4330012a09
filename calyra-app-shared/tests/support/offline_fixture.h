// The offline cache's test bench: a data directory of its own, a runtime
// on a hand-driven clock, a client signed in as "user-1", the slot holding
// user-1's database, the captured sync log and a stand-in for the server's
// page content.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "calyra_app_shared/sync_engine/offline_cache.h"
#include "calyra_app_shared/sync_engine/services.h"
#include "support/captured_log.h"
#include "support/fake_content.h"
#include "support/saved_pages.h"
#include "support/temp_data_home.h"

namespace calyra_app_shared::testing {

class OfflineFixture : public ::testing::Test {
 protected:
  TempDataHome home;
  std::filesystem::path data_dir = home.data_dir("qiro");
  std::filesystem::path pages_dir = data_dir / "users" / "user-1" / "pages";
  std::shared_ptr<runtime::ManualClock> clock = std::make_shared<runtime::ManualClock>();
  runtime::Runtime rt{runtime::Runtime::kMinWorkers, clock};
  api::ApiClient api = api::ApiClient::with_base_url("http://127.0.0.1:9").value();
  sync_engine::SharedDbSlot slot = sync_engine::make_db_slot();
  CapturedLog log;
  FakeContent content{*clock};

  void SetUp() override {
    sign_in("user-1");
    sync_engine::lock_db(*slot).set_database(memory_db_of("user-1"));
  }

  void sign_in(const std::string& user_id) {
    api.set_tokens(api::AuthTokens{user_id, user_id + "@example.com", "access-" + user_id, "refresh-" + user_id});
  }
  sync_engine::OfflineCache make_cache() { return {&rt, api, content.fetcher(), data_dir, slot}; }

  // Page n of numbered() in the open database.
  void add_numbered(int n, PageRow row = {}) { add_page(*sync_engine::lock_db(*slot).conn(), numbered(n, std::move(row))); }
  void drop_pages_table() { sync_engine::lock_db(*slot).conn()->execute_batch("DROP TABLE saved_pages").value(); }
  static std::string copy_name(int n) { return page_uuid(n) + ".mhtml"; }

  bool logged(const std::string& message) const {
    const auto messages = log.messages();
    return std::find(messages.begin(), messages.end(), "[sync] " + message) != messages.end();
  }
};

}  // namespace calyra_app_shared::testing
