// The tag registry of the whole application (`note_tags`) and the links that
// put tags on note pages (`note_page_tags`).
//
// Page tags are created and removed, never changed. The table allows two live
// links of one page and tag (two devices may link them at once and both
// arrive through sync), so `untag_page` removes every live link of the pair.
//
// Nothing here writes to the operation log: the caller records each change.
//
// Every change takes `ts`, the timestamp of the operation the caller records
// for it (sync::next_op_timestamp): the rows it writes take it as their
// update time, and those it deletes as their delete time; a row a cascade
// reaches keeps a later update time it already holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calyra_core/error.h"
#include "calyra_core/sqlite.h"

namespace calyra_core::models::note_tag {

// One row of `note_tags`.
struct NoteTag {
  std::int64_t id = 0;
  std::string uuid;
  std::string name;                  // stored trimmed; not unique
  std::optional<std::string> color;  // opaque to the store
  std::int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static NoteTag from_row(const sql::Row& row);
  bool operator==(const NoteTag&) const = default;
};

// One row of `note_page_tags`.
struct NotePageTag {
  std::int64_t id = 0;
  std::string uuid;
  std::int64_t page_id = 0;
  std::int64_t tag_id = 0;
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> deleted_at;

  static NotePageTag from_row(const sql::Row& row);
  bool operator==(const NotePageTag&) const = default;
};

// Adds a tag after the last live one, the name trimmed; returns its id.
CoreResult<std::int64_t> add(const sql::Connection& conn, std::string_view name,
                             std::optional<std::string_view> color);

// The tag with that id or uuid, live or deleted.
CoreResult<NoteTag> get(const sql::Connection& conn, std::int64_t id);
CoreResult<NoteTag> get_by_uuid(const sql::Connection& conn, std::string_view uuid);

// Every live tag by position, ties by uuid.
CoreResult<std::vector<NoteTag>> list(const sql::Connection& conn);

// Sets the trimmed name and the colour (nullopt clears it) of the tag, live
// or deleted.
CoreResult<void> update(const sql::Connection& conn, std::int64_t id, std::string_view name,
                        std::optional<std::string_view> color, std::string_view ts);

// Marks the tag and every live page tag and entity tag of it, in one
// transaction. The tag's name is blanked, as the devices that apply the
// delete do; its colour and position stay.
CoreResult<void> delete_tag(const sql::Connection& conn, std::int64_t id, std::string_view ts);

// Links the page to the tag; nullopt, writing nothing, when a live link of
// the pair exists already.
CoreResult<std::optional<std::int64_t>> tag_page(const sql::Connection& conn, std::int64_t page_id,
                                                 std::int64_t tag_id);

// Marks every live link of the pair; returns the smallest of their uuids (the
// one to record), or nullopt when there was none.
CoreResult<std::optional<std::string>> untag_page(const sql::Connection& conn, std::int64_t page_id,
                                                  std::int64_t tag_id, std::string_view ts);

// The page tag with that id, live or deleted.
CoreResult<NotePageTag> get_page_tag(const sql::Connection& conn, std::int64_t id);

// Every live page tag of every page, by uuid.
CoreResult<std::vector<NotePageTag>> list_page_tags(const sql::Connection& conn);

}  // namespace calyra_core::models::note_tag
