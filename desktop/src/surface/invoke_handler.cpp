/*
 * Gathers the command rows of every surface module into one table at compile time and dispatches
 * calls by name through it. A lookup uses the name's length to pick a short run of the sorted
 * table, then compares names within it. A match starts the row's own function, which answers the
 * call; an unknown name yields false and runs nothing.
 */
#include "app_lib/surface/invoke_handler.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

#include "surface/account.h"
#include "surface/auth.h"
#include "surface/calendars.h"
#include "surface/cli_module.h"
#include "surface/command_row.h"
#include "surface/desktop.h"
#include "surface/history.h"
#include "surface/mail.h"
#include "surface/note_attachments.h"
#include "surface/note_blocks.h"
#include "surface/note_databases.h"
#include "surface/note_pages.h"
#include "surface/projects.h"
#include "surface/reading.h"
#include "surface/server_mail.h"
#include "surface/session.h"
#include "surface/storage.h"
#include "surface/tags.h"
#include "surface/tasks.h"
#include "surface/vaults.h"

namespace app_lib::surface {

namespace {

// Must equal the total of all rows: adding or removing a command means changing this and the sync
// or async count asserted below.
constexpr std::size_t kCommandCount = 182;
constexpr std::size_t kShortestName = 5;
constexpr std::size_t kLongestName = 35;

constexpr bool shorter_or_before(const CommandRow& a, const CommandRow& b) {
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

// Every row, ordered by name length and then bytes.
constexpr auto kTable = [] {
  std::array<CommandRow, kCommandCount> all{};
  std::size_t n = 0;
  auto add = [&](std::span<const CommandRow> rows) {
    for (const auto& row : rows) all[n++] = row;
  };
  add(kTaskRows);
  add(kProjectRows);
  add(kCalendarRows);
  add(kReadingRows);
  add(kNotePageRows);
  add(kNoteBlockRows);
  add(kTagRows);
  add(kNoteAttachmentRows);
  add(kNoteDatabaseRows);
  add(kHistoryRows);
  add(kMailRows);
  add(kVaultRows);
  add(kStorageRows);
  add(kCliModuleRows);
  add(kSessionRows);
  add(kAuthRows);
  add(kAccountRows);
  add(kServerMailRows);
  add(kDesktopRows);
  // The table is evaluated at compile time, so reaching a throw here stops the build instead of
  // raising an exception at run time.
  if (n != kCommandCount) throw "the command table must hold every command once";
  // Sorting puts equal names side by side, which lets the duplicate check compare neighbours only,
  // and shortest and longest names at the ends.
  std::sort(all.begin(), all.end(), shorter_or_before);
  for (std::size_t i = 1; i < n; ++i) {
    if (all[i - 1].name == all[i].name) throw "a command name is declared twice";
  }
  if (all.front().name.size() < kShortestName || all.back().name.size() > kLongestName) {
    throw "a command name is outside the matched lengths";
  }
  return all;
}();

// kFirstOfLength[n] .. kFirstOfLength[n + 1]: the rows whose name has n
// bytes.
constexpr auto kFirstOfLength = [] {
  // Two extra slots give the longest length an end as well: for 35 bytes the run ends at index 36,
  // which holds the table's size.
  std::array<std::size_t, kLongestName + 2> first{};
  for (std::size_t length = 0; length <= kLongestName + 1; ++length) {
    first[length] = static_cast<std::size_t>(
        std::find_if(kTable.begin(), kTable.end(), [&](const CommandRow& r) { return r.name.size() >= length; }) -
        kTable.begin());
  }
  return first;
}();

constexpr std::size_t count_mode(Mode mode) {
  return static_cast<std::size_t>(
      std::count_if(kTable.begin(), kTable.end(), [&](const CommandRow& r) { return r.mode == mode; }));
}
static_assert(count_mode(Mode::sync) == 151 && count_mode(Mode::async) == 31);

const CommandRow* find_row(std::string_view name) {
  const auto n = name.size();
  if (n < kShortestName || n > kLongestName) return nullptr;
  // For "login", n is 5 and the scan covers only the five-byte names. The length check above keeps
  // n + 1 inside the index.
  for (auto i = kFirstOfLength[n]; i < kFirstOfLength[n + 1]; ++i) {
    if (kTable[i].name == name) return &kTable[i];
  }
  return nullptr;
}

}  // namespace

bool invoke_handler(Call call) {
  const CommandRow* row = find_row(call.name);
  if (row == nullptr) return false;
  // An asynchronous row's task keeps this reference after the call returns, which works because
  // the row lives in the static table.
  row->start(std::move(call), *row);
  return true;
}

// CommandWorker::submit asks this before queueing, so an unknown name is refused at once on the
// submitting thread.
bool is_command(std::string_view name) { return find_row(name) != nullptr; }

bool is_async_command(std::string_view name) {
  const CommandRow* row = find_row(name);
  return row != nullptr && row->mode == Mode::async;
}

std::string command_not_found(std::string_view name) {
  return std::string("Command ").append(name).append(" not found");
}

}  // namespace app_lib::surface
