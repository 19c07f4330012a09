// Opening a note with a large image waits on note_attachment_data: a
// 5,242,880-byte attachment of random bytes answered as its JSON array text,
// end to end through the command body (slot lock, model read of the live
// blob, the array written by to_json_text), against the raw baseline of one
// prepared statement reading the blob and the digits appended through a
// 256-entry table. Each iteration runs both on the same database, one after
// the other, so both see the same machine load. Reported counters: our rate,
// the raw rate (attachments per second) and the ratio of our time to the raw
// time (target <= 1.5x).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/note_attachments.h"
#include "app_lib/commands/note_pages.h"
#include "app_lib/commands/record_json.h"
#include "bench_support.h"
#include "calyra_core/db.h"
#include "calyra_core/models/note_attachment.h"

using namespace qiro_bench;
namespace commands = app_lib::commands;

namespace {

constexpr std::size_t kBytes = calyra_core::models::note_attachment::kMaxAttachmentBytes;

template <class T>
T must_answer(commands::CommandResult<T> r, const char* what) {
  if (!r) die(std::string(what) + ": " + r.error());
  return std::move(*r);
}

// A user database in the slot of an application state, holding one page
// with one attachment of random bytes; a second connection on the same file
// for the baseline.
class AttachmentDb {
 public:
  AttachmentDb() {
    auto api = calyra_app_shared::api::ApiClient::with_base_url("http://127.0.0.1:9");
    if (!api) die(api.error());
    state_ = std::make_unique<commands::AppState>(std::move(*api),
                                                  std::make_shared<calyra_app_shared::runtime::Runtime>());
    state_->db->lock().set_database({must(calyra_core::db::open(db_.path().string()), "open"), "bench"});

    std::mt19937_64 gen(42);
    std::vector<std::uint8_t> bytes(kBytes);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
    const std::string page =
        must_answer(commands::add_note_page(*state_, std::nullopt, "Photo", "page", std::nullopt), "page");
    uuid_ = must_answer(commands::add_note_attachment(*state_, page, "image/png", "big.png", std::move(bytes)),
                        "attachment");
  }

  commands::AppState& state() { return *state_; }
  const std::string& uuid() const { return uuid_; }
  sqlite3* raw_handle() const { return db_.conn().handle(); }

 private:
  TempDatabase db_;  // first made, last removed
  std::unique_ptr<commands::AppState> state_;
  std::string uuid_;
};

// The baseline: one prepared statement, and each byte's digits from a table.
class RawRead {
 public:
  RawRead(sqlite3* db, const std::string& uuid) : db_(db) {
    if (sqlite3_prepare_v2(db_, "SELECT data FROM note_attachments WHERE uuid = ?1 AND deleted_at IS NULL", -1,
                           &stmt_, nullptr) != SQLITE_OK) {
      die(sqlite3_errmsg(db_));
    }
    sqlite3_bind_text(stmt_, 1, uuid.data(), static_cast<int>(uuid.size()), SQLITE_TRANSIENT);
    for (int b = 0; b < 256; ++b) digits_[b] = std::to_string(b);
  }
  ~RawRead() { sqlite3_finalize(stmt_); }
  RawRead(const RawRead&) = delete;
  RawRead& operator=(const RawRead&) = delete;

  std::string run() {
    if (sqlite3_step(stmt_) != SQLITE_ROW) die(sqlite3_errmsg(db_));
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, 0));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, 0));
    std::string out;
    out.reserve(size * 4 + 2);
    out += '[';
    for (std::size_t i = 0; i < size; ++i) {
      if (i != 0) out += ',';
      out += digits_[data[i]];
    }
    out += ']';
    sqlite3_reset(stmt_);
    return out;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string digits_[256];
};

void BM_NoteAttachmentData(benchmark::State& state) {
  AttachmentDb db;
  RawRead raw(db.raw_handle(), db.uuid());
  auto ours = [&] {
    return commands::to_json_text(must_answer(commands::note_attachment_data(db.state(), db.uuid()), "data"));
  };
  if (ours() != raw.run()) die("the body's text differs from the baseline's");
  compare_rounds(
      state, 1, [&](int) { benchmark::DoNotOptimize(raw.run()); }, [&](int) { benchmark::DoNotOptimize(ours()); });
}

}  // namespace

BENCHMARK(BM_NoteAttachmentData)->Unit(benchmark::kMillisecond)->Iterations(20);

QIRO_BENCHMARK_MAIN()
