// The pull against a scripted, signing loopback server and a fake applier:
// the epoch and version resets, paging and its limit, skipped types and
// fields, the history exceptions, failed and transient applier errors, a
// slot change while a page is on its way, and an error after applied pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "calyra_app_shared/sync_engine/pull.h"
#include "calyra_app_shared/sync_engine/status.h"
#include "calyra_core/sync/oplog.h"
#include "support/other_program.h"
#include "support/sync_test.h"
#include "support/temp_db.h"

namespace calyra_app_shared::sync_engine {
namespace {

using calyra_core::EngineError;
using calyra_core::sync::OpOutcome;
using testing::FakeApplier;
using testing::Reply;
using testing::page;
using testing::uuid_n;
using testing::wire_op;

class PullTest : public testing::SyncTest {
 protected:
  // Answers each pull with the next of `pages`, then with an empty page at
  // the cursor asked from.
  void serve(std::vector<std::string> pages) {
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    server.script([pages = std::move(pages), next](const httplib::Request& req) {
      const std::size_t i = (*next)++;
      if (i < pages.size()) return Reply{200, pages[i]};
      return Reply{200, page({}, nlohmann::json::parse(req.body)["last_seq"].get<std::int64_t>())};
    });
  }
  PullOutcome pull() { return sync_pull(api, *slot, fake()); }
  std::int64_t cursor() { return calyra_core::sync::get_last_server_seq(*lock_db(*slot).conn()).value(); }
  std::int64_t history_rows(const std::string& uuid) {
    return count("SELECT count(*) FROM history_log WHERE entity_uuid = '" + uuid + "'");
  }
  std::string device_id() { return calyra_core::sync::get_or_create_device_id(*lock_db(*slot).conn()).value(); }
};

TEST_F(PullTest, NoDatabaseSendsNothing) {
  lock_db(*slot).clear();
  const auto outcome = pull();
  EXPECT_EQ(outcome.applied, 0u);
  EXPECT_FALSE(outcome.error);
  EXPECT_TRUE(server.seen().empty());
}

TEST_F(PullTest, NewDatabaseStoresTheEpochAndAsksFromTheStart) {
  serve({page({wire_op(1, "task", uuid_n(1))}, 1)});
  const auto outcome = pull();
  ASSERT_FALSE(outcome.error) << outcome.error->display();
  EXPECT_EQ(outcome.applied, 1u);
  EXPECT_EQ(state(kSyncEpochKey), "9");
  EXPECT_EQ(state(kLastAppVersionKey), "1.0.10");
  EXPECT_EQ(state(kSyncUnsupportedKey), "0");  // the page from cursor 0 stores its count
  EXPECT_TRUE(logged("sync epoch 0 -> 9: reset cursor for one-time full re-snapshot"));
  EXPECT_EQ(cursor(), 1);

  const auto requests = pull_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0]["last_seq"], 0);
  EXPECT_EQ(requests[0]["device_id"], device_id());
  EXPECT_EQ(requests[0]["client_version"], "1.0.10");
  EXPECT_EQ(requests[0]["platform"], "linux");
  if (const auto name = api::device_name()) {
    EXPECT_EQ(requests[0]["device_name"], *name);
  }
  EXPECT_EQ(requests[1]["last_seq"], 1);
  EXPECT_EQ(server.seen_at("/api/sync/pull")[0].authorization, "Bearer access-1");
}

TEST_F(PullTest, EpochBelowNineOrUnreadableRewindsTheCursor) {
  struct Case {
    const char* stored;
    std::int64_t asked_from;
  };
  for (const Case& c : {Case{"8", 0}, Case{"abc", 0}, Case{"", 0}, Case{"9", 50}, Case{"12", 50}}) {
    SCOPED_TRACE(c.stored);
    lock_db(*slot).set_database(testing::memory_db("user-1"));
    set_state(kSyncEpochKey, c.stored);
    set_state(kLastAppVersionKey, kAppVersion);
    set_state("last_server_seq", "50");
    set_state(kFirstUnsupportedKey, "30");
    const auto before = server.seen_at("/api/sync/pull").size();
    serve({});
    ASSERT_FALSE(pull().error);
    const auto requests = pull_requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests[before]["last_seq"], c.asked_from);
    const bool reset = c.asked_from == 0;
    EXPECT_EQ(state(kSyncEpochKey), reset ? "9" : c.stored);
    EXPECT_EQ(state(kFirstUnsupportedKey).has_value(), !reset);
  }
}

TEST_F(PullTest, NewVersionRewindsToJustBeforeTheFirstSkippedOperation) {
  struct Case {
    const char* first_unsupported;
    std::int64_t cursor_after;
  };
  for (const Case& c : {Case{"1", 0}, Case{"40", 39}, Case{"500", 100}, Case{"-5", 0}}) {
    SCOPED_TRACE(c.first_unsupported);
    lock_db(*slot).set_database(testing::memory_db("user-1"));
    set_state(kSyncEpochKey, "9");
    set_state(kLastAppVersionKey, "1.0.9");
    set_state("last_server_seq", "100");
    set_state(kSyncUnsupportedKey, "3");
    set_state(kFirstUnsupportedKey, c.first_unsupported);
    server.script([](const httplib::Request&) { return Reply{500, "{}"}; });  // keep the cursor as rewound
    EXPECT_TRUE(pull().error);
    EXPECT_EQ(cursor(), c.cursor_after);
    EXPECT_EQ(state(kSyncUnsupportedKey), "0");
    EXPECT_FALSE(state(kFirstUnsupportedKey));
    EXPECT_EQ(state(kLastAppVersionKey), "1.0.10");
  }
  // A second pull under the same version changes none of it.
  set_state("last_server_seq", "77");
  EXPECT_TRUE(pull().error);
  EXPECT_EQ(cursor(), 77);
  EXPECT_EQ(state(kSyncUnsupportedKey), "0");
}

TEST_F(PullTest, PagesFollowTheCursorUntilAPageBringsNothingNew) {
  serve({page({wire_op(1, "task", uuid_n(1)), wire_op(2, "task", uuid_n(2))}, 2),
         page({wire_op(3, "task", uuid_n(3))}, 3),
         page({wire_op(3, "task", uuid_n(4))}, 3)});  // latest_seq not past the cursor: applied, then stop
  const auto outcome = pull();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.applied, 4u);
  const auto requests = pull_requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["last_seq"], 0);
  EXPECT_EQ(requests[1]["last_seq"], 2);
  EXPECT_EQ(requests[2]["last_seq"], 3);
  EXPECT_EQ(cursor(), 3);

  serve({page({}, 9)});  // an empty page claims more than it carries: the cursor stays, the pull ends
  ASSERT_FALSE(pull().error);
  EXPECT_EQ(pull_requests().size(), 4u);
  EXPECT_EQ(cursor(), 3);
}

// A server whose latest_seq runs ahead of what it sends: the cursor follows
// the operations that arrived, and the pages go on from there until all of
// them have come, so nothing in between is skipped.
TEST_F(PullTest, ALatestSeqBeyondThePageLeadsToTheNextPageNotAJump) {
  static constexpr std::int64_t kHeld = 30, kPage = 7, kLie = 999'999'999;
  server.script([](const httplib::Request& req) {
    const std::int64_t after = nlohmann::json::parse(req.body)["last_seq"].get<std::int64_t>();
    std::vector<nlohmann::json> ops;
    for (std::int64_t seq = after + 1; seq <= std::min(after + kPage, kHeld); ++seq)
      ops.push_back(wire_op(seq, "task", uuid_n(static_cast<int>(seq))));
    return Reply{200, page(ops, kLie)};
  });
  const auto outcome = pull();
  ASSERT_FALSE(outcome.error) << outcome.error->display();
  EXPECT_EQ(outcome.applied, static_cast<std::uint64_t>(kHeld));
  EXPECT_EQ(cursor(), kHeld);
  std::vector<std::int64_t> asked;
  for (const auto& request : pull_requests()) asked.push_back(request["last_seq"].get<std::int64_t>());
  EXPECT_EQ(asked, (std::vector<std::int64_t>{0, 7, 14, 21, 28, 30}));

  // The next pull asks from where the operations ended, not from the lie.
  ASSERT_FALSE(pull().error);
  EXPECT_EQ(pull_requests().back()["last_seq"], kHeld);
  EXPECT_EQ(cursor(), kHeld);
}

TEST_F(PullTest, WhereAPageLeavesTheCursor) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::int64_t>> seqs;
    std::int64_t latest, cursor, expected;
  };
  const Case cases[] = {
      {"as claimed", {4, 5}, 5, 3, 5},
      {"claims past its operations", {4, 5}, 900, 3, 5},
      {"operations out of order", {6, 4}, 900, 3, 6},
      {"empty, claiming more", {}, 900, 3, 3},
      {"no numbered operation", {std::nullopt}, 900, 3, 3},
      {"the server rewound", {}, 2, 3, 2},
      {"claims less than it sent", {4, 5}, 4, 3, 4},
  };
  for (const Case& c : cases) {
    std::vector<calyra_sync::SyncOperation> ops;
    for (const auto& seq : c.seqs) {
      calyra_sync::SyncOperation op;
      op.seq = seq;
      ops.push_back(op);
    }
    EXPECT_EQ(cursor_after_page(ops, c.latest, c.cursor), c.expected) << c.name;
  }
}

TEST_F(PullTest, AtMostFiveHundredPagesPerPull) {
  server.script([](const httplib::Request& req) {
    const std::int64_t after = nlohmann::json::parse(req.body)["last_seq"].get<std::int64_t>();
    return Reply{200, page({wire_op(after + 1, "task", uuid_n(static_cast<int>(after + 1)))}, after + 1)};
  });
  const auto outcome = pull();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.applied, 500u);
  EXPECT_EQ(pull_requests().size(), 500u);
  EXPECT_EQ(cursor(), 500);
}

TEST_F(PullTest, UnknownTypesAndFieldsAreSkippedAndRemembered) {
  FakeApplier::behaviour = [](calyra_core::SqlConn&, std::string_view, std::string_view uuid) {
    if (uuid == uuid_n(2)) return calyra_core::EngineResult<OpOutcome>(OpOutcome::UnknownField);
    return calyra_core::EngineResult<OpOutcome>(OpOutcome::Applied);
  };
  set_state(kSyncEpochKey, "9");
  set_state(kLastAppVersionKey, kAppVersion);
  set_state("last_server_seq", "100");
  set_state(kFirstUnsupportedKey, "150");
  serve({page({wire_op(120, "gadget", uuid_n(1)), wire_op(130, "task", uuid_n(2), "d", "2026-03-01", "colour"),
               wire_op(140, "task", uuid_n(3))},
              140)});
  const auto outcome = pull();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.applied, 1u);
  EXPECT_EQ(state(kFirstUnsupportedKey), "120");
  EXPECT_EQ(state(kSyncUnsupportedKey), "2");
  EXPECT_EQ(history_rows(uuid_n(1)), 0);  // the unknown type: no row
  EXPECT_EQ(history_rows(uuid_n(2)), 1);  // the unknown field: still a row
  EXPECT_EQ(FakeApplier::calls.size(), 2u);  // the unknown type never reaches the applier
  EXPECT_TRUE(logged("skipping op for unknown entity type (newer app?) " + uuid_n(1)));
  EXPECT_TRUE(logged("skipping op task/update " + uuid_n(2) +
                     " (field Some(\"colour\")): unknown to this build — newer client?"));
  EXPECT_TRUE(logged("pull skipped 2 unsupported op(s) — client may be out of date"));

  // A smaller number already remembered stays; a page without skips leaves
  // "sync_unsupported" alone.
  set_state(kFirstUnsupportedKey, "100");
  serve({page({wire_op(160, "gadget", uuid_n(4))}, 160), page({wire_op(170, "task", uuid_n(5))}, 170)});
  ASSERT_FALSE(pull().error);
  EXPECT_EQ(state(kFirstUnsupportedKey), "100");
  EXPECT_EQ(state(kSyncUnsupportedKey), "1");
}

TEST_F(PullTest, FirstUnsupportedKeepsTheSmallestValidNumber) {
  struct Case {
    std::optional<const char*> stored;
    std::optional<std::int64_t> seq;
    const char* after;
  };
  const Case cases[] = {
      {std::nullopt, 120, "120"}, {"150", 120, "120"}, {"100", 120, "100"}, {"abc", 120, "120"},
      {"120", 120, "120"},        {"5", std::nullopt, "0"}, {"5", -3, "0"},  {"-1", 0, "-1"},
  };
  const auto& conn = *lock_db(*slot).conn();
  for (const Case& c : cases) {
    if (c.stored) {
      calyra_core::sync::set_sync_state(conn, kFirstUnsupportedKey, *c.stored).value();
    } else {
      calyra_core::sync::delete_sync_state(conn, kFirstUnsupportedKey).value();
    }
    ASSERT_TRUE(note_first_unsupported(conn, c.seq));
    EXPECT_EQ(calyra_core::sync::get_sync_state(conn, kFirstUnsupportedKey).value(), c.after);
  }
  EXPECT_EQ(field_debug_text(std::nullopt), "None");
  EXPECT_EQ(field_debug_text("title"), "Some(\"title\")");
}

TEST_F(PullTest, HistoryRowsSkipTheServerSeedAndThisDevicesEcho) {
  const std::string self = device_id();
  struct Case {
    std::string device;
    std::string timestamp;
    bool row;
  };
  const Case cases[] = {
      {"server", "1970-01-01 00:00:00.000", false},
      {"server", "1970-01-01", false},
      {"server", "2026-03-01 10:00:00.000", true},
      {"server", "1970-01-0", true},  // too short to be the seed
      {"other-device", "1970-01-01 00:00:00.000", true},
      {self, "2026-03-01 10:00:00.000", false},
  };
  std::vector<nlohmann::json> ops;
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    ops.push_back(wire_op(i + 1, "task", uuid_n(i + 1), cases[i].device, cases[i].timestamp));
  }
  serve({page(ops, static_cast<std::int64_t>(ops.size()))});
  const auto outcome = pull();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.applied, std::size(cases));  // every one is applied
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(cases[i].device + " " + cases[i].timestamp);
    EXPECT_EQ(history_rows(uuid_n(i + 1)), cases[i].row ? 1 : 0);
  }
  EXPECT_EQ(count("SELECT count(*) FROM history_log WHERE origin = 'remote' AND device_id = 'other-device' "
                  "AND server_seq = 5"),
            1);
}

// This device's own operations come back in the pull after their push: they
// are applied like any other, but only the others' count as news.
TEST_F(PullTest, AppliedFromOthersLeavesOutThisDevicesEcho) {
  const std::string self = device_id();
  struct Case {
    const char* name;
    std::vector<std::string> devices;  // one operation each, in one page
    std::uint64_t from_others;
  };
  const Case cases[] = {
      {"only this device's echo", {self, self}, 0},
      {"another device's among the echo", {self, "other-device", self}, 1},
      {"the server's seed", {"server"}, 1},
      {"nothing", {}, 0},
  };
  std::int64_t seq = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<nlohmann::json> ops;
    for (const std::string& device : c.devices) {
      ++seq;
      ops.push_back(wire_op(seq, "task", uuid_n(static_cast<int>(seq)), device, "2026-03-01 10:00:00.000"));
    }
    serve({page(ops, seq)});
    const auto outcome = pull();
    ASSERT_FALSE(outcome.error);
    EXPECT_EQ(outcome.applied, c.devices.size());
    EXPECT_EQ(outcome.applied_from_others, c.from_others);
  }
}

// A skipped operation of another device is no news either: nothing of it was applied.
TEST_F(PullTest, SkippedOperationsOfOthersAreNotCountedAsApplied) {
  FakeApplier::behaviour = [](calyra_core::SqlConn&, std::string_view, std::string_view uuid) {
    if (uuid == uuid_n(2)) return calyra_core::EngineResult<OpOutcome>(OpOutcome::UnknownField);
    return calyra_core::EngineResult<OpOutcome>(OpOutcome::Applied);
  };
  serve({page({wire_op(1, "task", uuid_n(1), device_id()), wire_op(2, "task", uuid_n(2), "other-device"),
               wire_op(3, "gadget", uuid_n(3), "other-device")},
              3)});
  const auto outcome = pull();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.applied, 1u);
  EXPECT_EQ(outcome.applied_from_others, 0u);
}

// The fake applier's write that must vanish when the operation is skipped.
calyra_core::EngineResult<std::int64_t> mark(calyra_core::SqlConn& conn, std::string_view uuid) {
  return conn.execute("INSERT INTO sync_state (key, value) VALUES (?1, 'written')",
                      {calyra_core::SqlValue("w-" + std::string(uuid))});
}

TEST_F(PullTest, AnOperationTheApplierFailsOnLeavesNoWritesAndIsPassedOver) {
  FakeApplier::behaviour = [](calyra_core::SqlConn& conn, std::string_view, std::string_view uuid) {
    EXPECT_TRUE(mark(conn, uuid));
    if (uuid == uuid_n(2)) {
      return calyra_core::EngineResult<OpOutcome>(std::unexpected(EngineError::invalid_argument("bad value")));
    }
    if (uuid == uuid_n(3)) return calyra_core::EngineResult<OpOutcome>(OpOutcome::UnknownField);
    return calyra_core::EngineResult<OpOutcome>(OpOutcome::Applied);
  };
  serve({page({wire_op(1, "task", uuid_n(1)), wire_op(2, "task", uuid_n(2)),
               wire_op(3, "task", uuid_n(3), "d", "2026-03-01", "colour")},
              3)});
  const auto outcome = pull();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.applied, 1u);
  EXPECT_EQ(state("w-" + uuid_n(1)), "written");
  EXPECT_FALSE(state("w-" + uuid_n(2)));  // failed: its write undone
  EXPECT_FALSE(state("w-" + uuid_n(3)));  // not taken: its write undone
  EXPECT_EQ(cursor(), 3);                  // passed over all the same
  EXPECT_EQ(state(kSyncUnsupportedKey), "1");  // only the unknown field counts as skipped
  EXPECT_EQ(history_rows(uuid_n(2)), 1);
  EXPECT_TRUE(logged("skipping op task/create " + uuid_n(2) + ": invalid argument: bad value"));
}

TEST_F(PullTest, ATransientFailureRollsThePageBackAndKeepsTheCursor) {
  std::atomic<bool> busy = true;
  FakeApplier::behaviour = [&busy](calyra_core::SqlConn& conn, std::string_view, std::string_view uuid) {
    EXPECT_TRUE(mark(conn, uuid));
    if (uuid == uuid_n(3) && busy) {
      return calyra_core::EngineResult<OpOutcome>(
          std::unexpected(EngineError::transient("database is locked", SQLITE_BUSY)));
    }
    return calyra_core::EngineResult<OpOutcome>(OpOutcome::Applied);
  };
  // Pages by the cursor asked from, as the server answers them.
  const std::string first = page({wire_op(1, "task", uuid_n(1))}, 1);
  const std::string second = page({wire_op(2, "task", uuid_n(2)), wire_op(3, "task", uuid_n(3))}, 3);
  server.script([&](const httplib::Request& req) {
    const std::int64_t after = nlohmann::json::parse(req.body)["last_seq"].get<std::int64_t>();
    return Reply{200, after == 0 ? first : after == 1 ? second : page({}, after)};
  });
  auto outcome = pull();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->display(), "sqlite: database is locked");
  EXPECT_EQ(outcome.applied, 1u);  // the first page stays applied
  EXPECT_EQ(cursor(), 1);
  // The page after the failing one was already asked for while it applied;
  // that answer is dropped with the failure.
  auto requests = pull_requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["last_seq"], 0);
  EXPECT_EQ(requests[1]["last_seq"], 1);
  EXPECT_EQ(requests[2]["last_seq"], 3);
  EXPECT_EQ(state("w-" + uuid_n(1)), "written");
  EXPECT_FALSE(state("w-" + uuid_n(2)));  // rolled back with its page
  EXPECT_EQ(history_rows(uuid_n(2)), 0);

  busy = false;  // the next pull fetches the page again and applies it
  outcome = pull();
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.applied, 2u);
  EXPECT_EQ(cursor(), 3);
  requests = pull_requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[3]["last_seq"], 1);
  EXPECT_EQ(requests[4]["last_seq"], 3);
  EXPECT_EQ(state("w-" + uuid_n(2)), "written");
}

// A second window of the program, with the same database file open, commits
// an edit while this one applies a page: just after the applier looked at
// the row it is about to write. The page waits for it instead of failing the
// pull with "database is locked".
TEST_F(PullTest, AnEditOfAnotherProgramMidPageDoesNotFailThePull) {
  calyra_core::testing::TempDir dir;
  const std::string path = (dir.path() / "shared.db").string();
  lock_db(*slot).set_database(OpenDatabase{calyra_core::db::open(path).value(), "user-1"});
  calyra_core::testing::OtherProgram other(path);
  // Its edit comes just before the applier's write, which is mark's insert.
  other.write_when(*lock_db(*slot).conn(), "VALUES (?1, 'written')");
  FakeApplier::behaviour = [](calyra_core::SqlConn& conn, std::string_view, std::string_view uuid) {
    // Like every applier: a look at the row, then the write.
    EXPECT_TRUE(conn.query_opt("SELECT 1 FROM sync_state WHERE key = ?1",
                               {calyra_core::SqlValue("w-" + std::string(uuid))}));
    auto written = mark(conn, uuid);
    if (!written) return calyra_core::EngineResult<OpOutcome>(std::unexpected(written.error()));
    return calyra_core::EngineResult<OpOutcome>(OpOutcome::Applied);
  };
  serve({page({wire_op(1, "task", uuid_n(1))}, 1)});
  const auto outcome = pull();
  const bool other_wrote = other.finish();
  ASSERT_FALSE(outcome.error) << outcome.error->display();
  EXPECT_EQ(outcome.applied, 1u);
  EXPECT_EQ(cursor(), 1);
  EXPECT_TRUE(other_wrote);
  EXPECT_EQ(state(calyra_core::testing::OtherProgram::kKey), "1");
  lock_db(*slot).clear();
}

TEST_F(PullTest, ASlotChangedWhileAPageIsOnItsWayAppliesNothingMore) {
  auto next = std::make_shared<std::atomic<int>>(0);
  server.script([this, next](const httplib::Request&) {
    if ((*next)++ == 0) return Reply{200, page({wire_op(1, "task", uuid_n(1))}, 1)};
    // The next page is asked for while the first applies: the sign-in comes
    // once that page is in.
    while (cursor() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    lock_db(*slot).set_database(testing::memory_db("user-2"));  // another sign-in meanwhile
    return Reply{200, page({wire_op(2, "task", uuid_n(2))}, 2)};
  });
  const auto outcome = pull();
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.applied, 1u);
  EXPECT_EQ(FakeApplier::calls.size(), 1u);
  EXPECT_EQ(pull_requests().size(), 2u);
  // The second user's database saw none of it.
  EXPECT_EQ(cursor(), 0);
  EXPECT_EQ(count("SELECT count(*) FROM history_log"), 0);

  // Emptied instead of replaced: the same.
  FakeApplier::reset();
  lock_db(*slot).set_database(testing::memory_db("user-1"));
  server.script([this](const httplib::Request&) {
    lock_db(*slot).clear();
    return Reply{200, page({wire_op(1, "task", uuid_n(1))}, 1)};
  });
  EXPECT_EQ(pull().applied, 0u);
  EXPECT_TRUE(FakeApplier::calls.empty());
}

TEST_F(PullTest, AnErrorAfterTwoPagesKeepsThemAndReportsTheirCount) {
  auto next = std::make_shared<std::atomic<int>>(0);
  server.script([next](const httplib::Request&) {
    switch ((*next)++) {
      case 0: return Reply{200, page({wire_op(1, "task", uuid_n(1)), wire_op(2, "task", uuid_n(2))}, 2)};
      case 1: return Reply{200, page({wire_op(3, "task", uuid_n(3))}, 3)};
      default: return Reply{503, "{}"};
    }
  });
  const auto outcome = pull();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.applied, 3u);
  EXPECT_EQ(cursor(), 3);
  EXPECT_EQ(FakeApplier::calls.size(), 3u);
}

TEST_F(PullTest, StorageUsageOfEachPageIsStored) {
  serve({R"({"operations":[],"latest_seq":0,"usage_bytes":900,"quota_bytes":1000})"});
  ASSERT_FALSE(pull().error);
  EXPECT_EQ(state(kStorageUsageKey), "900");
  EXPECT_EQ(state(kStorageQuotaKey), "1000");
}

TEST_F(PullTest, ValuesReachTheApplierAsCompactJsonText) {
  auto op = wire_op(1, "task", uuid_n(1));
  op["value"] = {{"title", "Buy milk"}, {"list_uuid", uuid_n(9)}};
  auto deleted = wire_op(2, "task", uuid_n(2));
  deleted["operation"] = "delete";
  deleted.erase("value");
  serve({page({op, deleted}, 2)});
  ASSERT_FALSE(pull().error);
  ASSERT_EQ(FakeApplier::calls.size(), 2u);
  EXPECT_EQ(FakeApplier::calls[0],
            "task/create " + uuid_n(1) + " - {\"list_uuid\":\"" + uuid_n(9) + "\",\"title\":\"Buy milk\"}");
  EXPECT_EQ(FakeApplier::calls[1], "task/delete " + uuid_n(2) + " - -");
}

}  // namespace
}  // namespace calyra_app_shared::sync_engine
