/*
 * Checks storing, reading and deleting the attachments of a page. Details and bytes are read by
 * separate calls: get and get_by_uuid return the details, fetch_data the mime type with the bytes.
 * A delete empties the bytes but keeps the details, so afterwards the first two still answer and
 * fetch_data finds no row.
 */
#include "calyra_core/models/note_attachment.h"

#include <gtest/gtest.h>

#include "calyra_core/models/note_page.h"
#include "notes_fixture.h"
#include "support/temp_db.h"

using calyra_core::testing::kOpTime;

using namespace calyra_core;
using namespace calyra_core::models;
using calyra_core::testing::must;

namespace {

using NoteAttachmentTest = calyra_core::testing::NotesTest;

TEST_F(NoteAttachmentTest, SizeLimitAtItsExactBoundary) {
  auto p = page();
  sql::Blob at_limit(note_attachment::kMaxAttachmentBytes, 0xAB);
  auto id = must(note_attachment::add(conn(), p, "application/octet-stream", "big.bin", at_limit));
  // The literal pins the value of the limit, 5 * 1024 * 1024, and exactly that many bytes are
  // accepted.
  EXPECT_EQ(must(note_attachment::get(conn(), id)).size_bytes, 5242880);

  sql::Blob over(note_attachment::kMaxAttachmentBytes + 1, 0xAB);
  auto r = note_attachment::add(conn(), p, "application/octet-stream", "big.bin", over);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "invalid argument: attachment is 5242881 bytes; the limit is 5242880");
  // Only the attachment at the limit is stored; the refused one leaves no row.
  EXPECT_EQ(count("SELECT count(*) FROM note_attachments"), 1);
}

TEST_F(NoteAttachmentTest, AddLookUpFetchAndDelete) {
  auto p = page();
  const sql::Blob bytes{0, 1, 2, 255};
  auto id = must(note_attachment::add(conn(), p, "Image/PNG;x", "", bytes));
  auto meta = must(note_attachment::get(conn(), id));
  EXPECT_EQ(meta.page_id, p);
  EXPECT_EQ(meta.mime, "Image/PNG;x");
  EXPECT_EQ(meta.filename, "");
  EXPECT_EQ(meta.size_bytes, 4);
  EXPECT_EQ(must(note_attachment::get_by_uuid(conn(), meta.uuid)), meta);
  EXPECT_EQ(must(note_attachment::fetch_data(conn(), meta.uuid)), std::pair(std::string("Image/PNG;x"), bytes));

  // No bytes at all is valid and reads back as an empty blob.
  auto empty = must(note_attachment::add(conn(), p, "text/plain", "e.txt", sql::Blob{}));
  auto empty_meta = must(note_attachment::get(conn(), empty));
  EXPECT_EQ(empty_meta.size_bytes, 0);
  EXPECT_EQ(must(note_attachment::fetch_data(conn(), empty_meta.uuid)).second, sql::Blob{});

  must(note_attachment::delete_attachment(conn(), id, kOpTime));
  auto gone = must(note_attachment::get(conn(), id));
  EXPECT_TRUE(gone.deleted_at.has_value());
  // The recorded size still tells how large the file was, although its bytes are gone.
  EXPECT_EQ(gone.size_bytes, 4);
  EXPECT_EQ(gone.filename, meta.filename);
  // The data becomes an empty blob, not NULL, for which length would give NULL instead of 0.
  EXPECT_EQ(count("SELECT length(data) FROM note_attachments WHERE id = " + std::to_string(id)), 0);
  EXPECT_EQ(note_attachment::fetch_data(conn(), meta.uuid).error().display(), "sqlite: Query returned no rows");

  // An old time makes it visible whether a second delete would overwrite the first mark.
  must(conn().execute("UPDATE note_attachments SET deleted_at = '2000-01-01 00:00:00' WHERE id = ?1", {id}));
  must(note_attachment::delete_attachment(conn(), id, kOpTime));
  must(note_attachment::delete_attachment(conn(), 999, kOpTime));
  EXPECT_EQ(must(note_attachment::get(conn(), id)).deleted_at, "2000-01-01 00:00:00");

  EXPECT_EQ(note_attachment::get(conn(), 999).error().display(), "sqlite: Query returned no rows");
  EXPECT_EQ(note_attachment::get_by_uuid(conn(), "x").error().display(), "sqlite: Query returned no rows");
  EXPECT_EQ(note_attachment::add(conn(), 999, "a", "b", bytes).error().display(),
            "sqlite: FOREIGN KEY constraint failed");
}

}  // namespace
