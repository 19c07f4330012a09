// The searches against their one-statement forms on generated data: a small
// vocabulary (so many rows share a text and tie in rank, also across arms),
// soft-deleted and archived rows, deleted containers of every kind, and more
// matches than either search keeps.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>
#include <string>
#include <vector>

#include "calyra_core/models/global_search.h"
#include "calyra_core/models/note_search.h"
#include "calyra_core/uuid.h"
#include "support/db_test.h"
#include "support/mail_rows.h"
#include "support/search_reference.h"

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::kNoteSearchReference;
using calyra_core::testing::kSearchAllReference;

namespace {

constexpr const char* kWords[] = {"alpha", "beta", "gamma", "delta", "alpine", "betting", "omega"};

class SearchEquivalenceTest : public calyra_core::testing::DbTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(conn().execute_batch("BEGIN"));
    fill();
    ASSERT_TRUE(conn().execute_batch("COMMIT"));
  }

  // One to three words, the first ones far more common than the last.
  std::string text() {
    std::geometric_distribution<int> pick(0.35);
    std::string s;
    for (int n = std::uniform_int_distribution(1, 3)(rng_); n > 0; --n) {
      if (!s.empty()) s.push_back(' ');
      s += kWords[pick(rng_) % std::size(kWords)];
    }
    return s;
  }
  bool one_in(int n) { return std::uniform_int_distribution(0, n - 1)(rng_) == 0; }
  std::int64_t any(const std::vector<std::int64_t>& ids) {
    return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(rng_)];
  }
  // The time of a soft delete (or an archiving) when `gone`, else NULL.
  static std::optional<std::string> gone_if(bool gone) {
    if (gone) return std::string("2026-01-01 00:00:00");
    return std::nullopt;
  }
  std::optional<std::string> gone_one_in(int n) { return gone_if(one_in(n)); }
  std::int64_t insert(std::string_view statement, sql::Params params) {
    auto r = conn().execute(statement, params);
    EXPECT_TRUE(r) << r.error().display() << "\n" << statement;
    return conn().last_insert_rowid();
  }

  void fill() {
    std::vector<std::int64_t> lists{kInbox}, pages, calendars, reading_lists, projects, folders;
    for (int i = 0; i < 6; ++i) {
      // Every third list is a group; some lists are deleted.
      lists.push_back(insert("INSERT INTO lists (name, uuid, kind, deleted_at) VALUES (?1, ?2, ?3, ?4)",
                             {text(), new_uuid(), i % 3 == 2 ? "group" : "list", gone_one_in(3)}));
    }
    for (int i = 0; i < 40; ++i) {
      pages.push_back(insert("INSERT INTO note_pages (uuid, title, deleted_at) VALUES (?1, ?2, ?3)",
                             {new_uuid(), text(), gone_one_in(5)}));
    }
    for (int i = 0; i < 200; ++i) {
      insert("INSERT INTO note_blocks (uuid, page_id, plain_text, deleted_at) VALUES (?1, ?2, ?3, ?4)",
             {new_uuid(), any(pages), text(), gone_one_in(6)});
      insert("INSERT INTO tasks (list_id, title, notes, uuid, deleted_at, archived_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
             {any(lists), text(), one_in(2) ? text() : "", new_uuid(), gone_one_in(6), gone_one_in(6)});
    }
    for (int i = 0; i < 3; ++i) {
      calendars.push_back(insert("INSERT INTO calendars (uuid, name, deleted_at) VALUES (?1, ?2, ?3)",
                                 {new_uuid(), "Calendar " + std::to_string(i), gone_if(i == 2)}));
      reading_lists.push_back(insert("INSERT INTO reading_lists (uuid, name, deleted_at) VALUES (?1, ?2, ?3)",
                                     {new_uuid(), "Reading " + std::to_string(i), gone_if(i == 2)}));
    }
    // Events and projects share their texts row for row, so their indexes
    // hold the same statistics and equal texts tie in rank across the arms.
    for (int i = 0; i < 150; ++i) {
      const std::string title = text(), notes = one_in(2) ? text() : "";
      const auto deleted = gone_one_in(6);
      insert("INSERT INTO events (uuid, calendar_id, title, notes, start_at, end_at, deleted_at)"
             " VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6)",
             {new_uuid(), any(calendars), title, notes, fmt::format("2026-03-{:02}T09:00", i % 28 + 1), deleted});
      projects.push_back(insert("INSERT INTO projects (uuid, name, description, deleted_at) VALUES (?1, ?2, ?3, ?4)",
                                {new_uuid(), title, notes, deleted}));
    }
    for (int i = 0; i < 150; ++i) {
      insert("INSERT INTO saved_pages (uuid, reading_list_id, url, title, excerpt, deleted_at, archived_at)"
             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {new_uuid(), any(reading_lists), fmt::format("https://example.org/{}", i), text(), text(),
              gone_one_in(6), gone_one_in(6)});
      insert("INSERT INTO project_items (uuid, project_id, name, deleted_at) VALUES (?1, ?2, ?3, ?4)",
             {new_uuid(), any(projects), text(), gone_one_in(6)});
    }
    // A live account with a live and a deleted folder, and a deleted account.
    const auto account = calyra_core::testing::insert_email_account(conn(), "me@example.org");
    const auto gone_account = calyra_core::testing::insert_email_account(conn(), "old@example.org", 1);
    folders.push_back(calyra_core::testing::insert_email_folder(conn(), account, "Inbox"));
    folders.push_back(calyra_core::testing::insert_email_folder(conn(), account, "Old"));
    folders.push_back(calyra_core::testing::insert_email_folder(conn(), gone_account, "Elsewhere"));
    ASSERT_TRUE(conn().execute("UPDATE email_folders SET deleted_at = '2026-01-01' WHERE id = ?1", {folders[1]}));
    ASSERT_TRUE(conn().execute("UPDATE email_accounts SET deleted_at = '2026-01-01' WHERE id = ?1", {gone_account}));
    for (int i = 0; i < 150; ++i) {
      const auto folder = any(folders);
      const auto id = calyra_core::testing::insert_email_message(conn(), folder == folders[2] ? gone_account : account,
                                                                 folder, "2026-02-01T08:00");
      ASSERT_TRUE(conn().execute("UPDATE email_messages SET subject = ?1, from_addr = ?2, snippet = ?3, deleted_at = ?4"
                                 " WHERE id = ?5",
                                 {text(), one_in(2) ? "alpha@example.org" : "", text(), gone_one_in(6), id}));
    }
  }

  // Every row as one line of text; ranks printed exactly (shortest form that
  // reads back as the same double).
  std::vector<std::string> reference_all(std::string_view query) {
    auto rows = conn().query_map(kSearchAllReference, {*fts_query(query)}, [](const sql::Row& r) {
      return fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", r.get<std::string>(0), r.get<std::int64_t>(1),
                         r.get<std::string>(2), r.get<std::string>(3), r.get<std::string>(4), r.get<double>(5),
                         r.get<std::string>(6), r.get<std::int64_t>(7), r.get<std::string>(8), r.get<std::string>(9));
    });
    EXPECT_TRUE(rows) << rows.error().display();
    return rows.value_or(std::vector<std::string>{});
  }
  static std::vector<std::string> lines(const std::vector<global_search::SearchHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) {
      out.push_back(fmt::format("{}|{}|{}|{}|{}|{}|{}|{}|{}|{}", h.kind, h.id, h.uuid, h.title, h.snippet, h.rank,
                                h.context, h.parent_id, h.parent_uuid, h.extra));
    }
    return out;
  }
  std::vector<std::string> reference_notes(std::string_view query) {
    auto rows = conn().query_map(kNoteSearchReference, {*fts_query(query)}, [](const sql::Row& r) {
      return fmt::format("{}|{}|{}|{}|{}", r.get<std::string>(0), r.get<std::string>(1),
                         r.get<std::optional<std::string>>(2).value_or("(none)"), r.get<std::string>(3),
                         r.get<double>(4));
    });
    EXPECT_TRUE(rows) << rows.error().display();
    return rows.value_or(std::vector<std::string>{});
  }
  std::vector<std::string> ours_notes(std::string_view query) {
    auto hits = note_search::search(conn(), query);
    EXPECT_TRUE(hits) << hits.error().display();
    std::vector<std::string> out;
    for (const auto& h : hits.value_or(std::vector<note_search::NoteSearchHit>{})) {
      out.push_back(fmt::format("{}|{}|{}|{}|{}", h.page_uuid, h.page_title, h.block_uuid.value_or("(none)"),
                                h.snippet, h.rank));
    }
    return out;
  }

  // Single words, prefixes of one and two letters, pairs, a triple, and a
  // word no row holds.
  static std::vector<std::string> queries() {
    std::vector<std::string> out{"zzz", "alpha beta gamma", "a", "al", "b", "be", "g", "o"};
    for (const char* w : kWords) {
      out.emplace_back(w);
      for (const char* v : kWords) out.push_back(std::string(w) + " " + v);
      out.push_back(std::string(w) + " a");
    }
    return out;
  }

  std::mt19937 rng_{20260315};
};

// Whether two adjacent hits of different kinds have the same rank.
bool tie_across_kinds(const std::vector<global_search::SearchHit>& hits) {
  for (std::size_t i = 1; i < hits.size(); ++i) {
    if (hits[i].rank == hits[i - 1].rank && hits[i].kind != hits[i - 1].kind) return true;
  }
  return false;
}

}  // namespace

TEST_F(SearchEquivalenceTest, SearchAllGivesTheRowsOfTheOneStatementForm) {
  constexpr auto kMax = static_cast<std::size_t>(global_search::kMaxHits);
  bool full = false, tie_at_cut = false, across_kinds = false;
  for (const auto& q : queries()) {
    auto hits = global_search::search(conn(), q);
    ASSERT_TRUE(hits) << q << ": " << hits.error().display();
    EXPECT_EQ(lines(*hits), reference_all(q)) << q;
    full |= hits->size() == kMax;
    tie_at_cut |= hits->size() == kMax && (*hits)[kMax - 2].rank == (*hits)[kMax - 1].rank;
    across_kinds |= tie_across_kinds(*hits);
  }
  // The data shows what it is meant to: cut lists, a tie at the cut (which
  // of the equal rows are kept) and equal ranks from different arms.
  EXPECT_TRUE(full);
  EXPECT_TRUE(tie_at_cut);
  EXPECT_TRUE(across_kinds);
}

TEST_F(SearchEquivalenceTest, NoteSearchGivesTheRowsOfTheOneStatementForm) {
  bool full = false;
  for (const auto& q : queries()) {
    const auto ours = ours_notes(q);
    EXPECT_EQ(ours, reference_notes(q)) << q;
    full |= ours.size() == static_cast<std::size_t>(note_search::kMaxHits);
  }
  EXPECT_TRUE(full);
}
