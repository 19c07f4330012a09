// The Markdown import's write: 60,000 paragraph blocks added to one new page
// in batches of 1,000 through add_note_blocks (the command body: the batch's
// JSON read, the page look-up, one transaction per batch, the rows with
// their search index, and each block's vault hook, log entry with the
// clock, updated_at stamp and history row), against the raw baseline of the
// statements the blocks need at the least, prepared once on the bare
// handle, one transaction per batch. Each iteration runs both on databases
// of their own. Reported counters: our rate, the raw rate (blocks per
// second) and the ratio of our time to the raw time (target <= 1.5x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_support.h"
#include "calyra_app_shared/local/note_blocks.h"
#include "calyra_app_shared/local/note_pages.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/sqlite.h"
#include "calyra_core/uuid.h"

using namespace calyra_core;
using namespace qiro_bench;

namespace {

constexpr int kBlocks = 60'000;
constexpr int kBatch = 1'000;

// One block as the import sends it.
struct Block {
  std::string uuid;
  std::string content;
  std::string plain_text;
  std::int64_t position;
};

std::vector<Block> paragraphs() {
  std::vector<Block> out;
  out.reserve(kBlocks);
  for (int i = 0; i < kBlocks; ++i) {
    std::string text = fmt::format("Paragraph {} of the file, with a few more words in it.", i + 1);
    std::string content = fmt::format(
        R"({{"type":"paragraph","props":{{"backgroundColor":"default","textColor":"default","textAlignment":"left"}},)"
        R"("content":[{{"type":"text","text":"{}","styles":{{}}}}],"children":[]}})",
        text);
    out.push_back(Block{new_uuid(), std::move(content), std::move(text), (i + 1) * 1000});
  }
  return out;
}

// The batches as the command's argument: JSON arrays of the rows.
std::vector<std::string> batch_texts(const std::vector<Block>& blocks) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at < blocks.size(); at += kBatch) {
    json::Writer w;
    w.begin_array();
    for (std::size_t i = at; i < std::min(blocks.size(), at + kBatch); ++i) {
      const Block& b = blocks[i];
      w.begin_object()
          .member("uuid", b.uuid)
          .member("blockType", "paragraph")
          .member("content", b.content)
          .member("plainText", b.plain_text)
          .key("position")
          .integer(b.position)
          .end_object();
    }
    w.end_array();
    out.push_back(w.take());
  }
  return out;
}

std::string new_page(const sql::Connection& conn, int round) {
  auto page = calyra_app_shared::local::add_note_page(conn, std::nullopt, fmt::format("import {}", round), "page",
                                                      std::nullopt);
  if (!page) die("add_note_page: " + page.error());
  return *page;
}

void command_round(const sql::Connection& conn, const std::vector<std::string>& batches, int round) {
  const std::string page = new_page(conn, round);
  for (const std::string& batch : batches) {
    auto done = calyra_app_shared::local::add_note_blocks(conn, page, batch);
    if (!done) die("add_note_blocks: " + done.error());
  }
}

// A text as a JSON string.
std::string json_string(std::string_view text) { return json::Writer().string(text).take(); }

// The statements the blocks need at the least, prepared once, bound and
// stepped by hand: the rows a statement of kRowsPerInsert at a time (one
// flush of the search index each), then each block's clock, log entry,
// stamp and history row.
class RawRound : public RawStatements {
 public:
  static constexpr int kRowsPerInsert = 250;

  explicit RawRound(sqlite3* db) : RawStatements(db) {
    std::string rows = "INSERT INTO note_blocks (uuid, page_id, block_type, content, plain_text, position) VALUES ";
    for (int i = 0; i < kRowsPerInsert; ++i) rows += i ? ", (?, ?, 'paragraph', ?, ?, ?)" : "(?, ?, 'paragraph', ?, ?, ?)";
    insert_ = prepare(rows.c_str());
    clock_ = prepare(
        "SELECT MAX(strftime('%Y-%m-%d %H:%M:%f','now'), COALESCE((SELECT strftime('%Y-%m-%d %H:%M:%f', "
        "timestamp, '+0.001 seconds') FROM sync_log ORDER BY id DESC LIMIT 1), ''))");
    log_ = prepare(
        "INSERT INTO sync_log (entity_type, entity_uuid, operation, field, value, timestamp) "
        "VALUES ('note_block', ?1, 'create', NULL, ?2, ?3)");
    stamp_ = prepare("UPDATE note_blocks SET updated_at = ?1 WHERE uuid = ?2");
    history_ = prepare(
        "INSERT INTO history_log (entity_type, entity_uuid, operation, field, value, op_timestamp, origin, "
        "scope_uuid) VALUES ('note_block', ?1, 'create', NULL, ?2, ?3, 'local', ?4)");
  }

  void run(const sql::Connection& conn, const std::vector<Block>& blocks, int round) {
    const std::string page = new_page(conn, round);
    const std::int64_t page_id = must(conn.query_row<std::int64_t>("SELECT id FROM note_pages WHERE uuid = ?1",
                                                                   {page}),
                                      "page id");
    static_assert(kBatch % kRowsPerInsert == 0 && kBlocks % kBatch == 0);
    for (std::size_t at = 0; at < blocks.size(); at += kBatch) {
      exec("BEGIN IMMEDIATE");
      for (std::size_t i = at; i < at + kBatch; i += kRowsPerInsert) insert(&blocks[i], page_id);
      for (std::size_t i = at; i < at + kBatch; ++i) record(blocks[i], page);
      exec("COMMIT");
    }
  }

 private:
  void insert(const Block* rows, std::int64_t page_id) {
    for (int i = 0; i < kRowsPerInsert; ++i) {
      const Block& b = rows[i];
      bind_text(insert_, 5 * i + 1, b.uuid);
      sqlite3_bind_int64(insert_, 5 * i + 2, page_id);
      bind_text(insert_, 5 * i + 3, b.content);
      bind_text(insert_, 5 * i + 4, b.plain_text);
      sqlite3_bind_int64(insert_, 5 * i + 5, b.position);
    }
    step(insert_);
  }

  void record(const Block& b, const std::string& page) {
    const std::string value =
        fmt::format(R"({{"block_type":"paragraph","content":{},"page_uuid":"{}","plain_text":{},"position":{}}})",
                    json_string(b.content), page, json_string(b.plain_text), b.position);
    if (sqlite3_step(clock_) != SQLITE_ROW) die(sqlite3_errmsg(db()));
    const std::string ts(reinterpret_cast<const char*>(sqlite3_column_text(clock_, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(clock_, 0)));
    sqlite3_reset(clock_);

    bind_text(log_, 1, b.uuid);
    bind_text(log_, 2, value);
    bind_text(log_, 3, ts);
    step(log_);
    bind_text(stamp_, 1, ts);
    bind_text(stamp_, 2, b.uuid);
    step(stamp_);
    bind_text(history_, 1, b.uuid);
    bind_text(history_, 2, value);
    bind_text(history_, 3, ts);
    bind_text(history_, 4, page);
    step(history_);
  }

  sqlite3_stmt* insert_;
  sqlite3_stmt* clock_;
  sqlite3_stmt* log_;
  sqlite3_stmt* stamp_;
  sqlite3_stmt* history_;
};

void BM_AddNoteBlocks(benchmark::State& state) {
  const std::vector<Block> blocks = paragraphs();
  const std::vector<std::string> batches = batch_texts(blocks);
  // The same uuids every round: each round writes to databases of its own.
  int rounds = 0;
  double ours_seconds = 0;
  double raw_seconds = 0;
  for (auto _ : state) {
    TempDatabase ours_round;
    TempDatabase raw_round;
    RawRound raw_statements(raw_round.conn().handle());
    raw_seconds += seconds([&] { raw_statements.run(raw_round.conn(), blocks, rounds); });
    ours_seconds += seconds([&] { command_round(ours_round.conn(), batches, rounds); });
    ++rounds;
  }
  report_against_raw(state, static_cast<double>(kBlocks) * rounds, ours_seconds, raw_seconds);
  report_ratio(state, "ratio", "add_note_blocks, 60,000 blocks in batches of 1,000 ÷ raw statements",
               ours_seconds / raw_seconds, 1.5);
}

}  // namespace

BENCHMARK(BM_AddNoteBlocks)->Unit(benchmark::kMillisecond)->Iterations(3);

QIRO_BENCHMARK_MAIN()
