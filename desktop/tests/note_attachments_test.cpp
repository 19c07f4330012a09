/*
 * Checks that attachments of note pages keep their exact bytes, respect the size limit and lose
 * their data but not their metadata when deleted. Each test starts with one page and adds
 * attachments through the commands, then compares the answers with direct queries on the table.
 * Row and log counts taken before and after show that a refused call left no trace.
 */
#include "app_lib/commands/note_attachments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app_lib/commands/note_pages.h"
#include "calyra_core/models/note_attachment.h"
#include "support/notes_fixture.h"

namespace app_lib::commands {
namespace {

using testing::failure;
using testing::kMissingUuid;
using testing::kNoRows;
using testing::ok;

// Taken from the model so that the sizes below follow it; the error text in the table still spells
// out the number.
constexpr std::size_t kLimit = calyra_core::models::note_attachment::kMaxAttachmentBytes;

std::vector<std::uint8_t> random_bytes(std::size_t n) {
  // The fixed seed gives the same bytes for the same size on every call, so a test can build the
  // expected data again instead of keeping it.
  std::mt19937 gen(7);
  std::vector<std::uint8_t> out(n);
  // The generator yields 32 bits; the cast keeps the lowest 8.
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

class NoteAttachmentsTest : public testing::NotesTest {
 protected:
  void SetUp() override {
    // The page is added through state(), so the base fixture has to be set up first.
    NotesTest::SetUp();
    page_ = ok(add_note_page(state(), std::nullopt, "Photos", "page", std::nullopt));
  }
  // Counts deleted attachments too, as their rows stay in the table.
  std::int64_t rows() { return count("SELECT COUNT(*) FROM note_attachments"); }
  std::string page_;
};

TEST_F(NoteAttachmentsTest, TheLimitIsExactAndARefusalWritesNothing) {
  struct Case {
    const char* name;
    std::size_t size;
    std::string error;  // empty: accepted
  };
  // The limit is 5 * 1024 * 1024 = 5242880 bytes. That size itself is accepted and one more byte
  // is refused; an empty file is valid.
  const Case cases[] = {
      {"empty file", 0, ""},
      {"exactly the limit", kLimit, ""},
      {"one byte over", kLimit + 1, "invalid argument: attachment is 5242881 bytes; the limit is 5242880"},
  };
  for (const Case& c : cases) {
    // Taken anew for each case, because the accepted ones add rows that stay for the next.
    const std::int64_t before = rows(), log = logged();
    auto added = add_note_attachment(state(), page_, "application/octet-stream", "f.bin", random_bytes(c.size));
    if (c.error.empty()) {
      ASSERT_TRUE(added) << c.name << ": " << added.error();
      EXPECT_EQ(rows(), before + 1) << c.name;
      auto meta = ok(note_attachment_meta(state(), *added));
      EXPECT_EQ(meta.size_bytes, static_cast<std::int64_t>(c.size)) << c.name;
      EXPECT_EQ(ok(note_attachment_data(state(), *added)), random_bytes(c.size)) << c.name;
    } else {
      EXPECT_EQ(failure(added), c.error) << c.name;
      EXPECT_EQ(rows(), before) << c.name;
      // The log must not grow either, so a refusal leaves nothing behind in it.
      EXPECT_EQ(logged(), log) << c.name;
    }
  }
}

TEST_F(NoteAttachmentsTest, BytesRoundTripElementForElement) {
  std::vector<std::uint8_t> every;
  // Every byte value once, from 255 down to 0, and a second 0 at the end: 257 bytes. Zeros at the
  // end would be lost if the data were handled as a C string.
  for (int b = 255; b >= 0; --b) every.push_back(static_cast<std::uint8_t>(b));
  every.push_back(0);
  const std::string uuid = ok(add_note_attachment(state(), page_, "image/png", "all.png", every));
  const auto data = ok(note_attachment_data(state(), uuid));
  EXPECT_EQ(data, every);
  EXPECT_EQ(to_json_text(std::vector<std::uint8_t>{0, 127, 255}), "[0,127,255]");
  EXPECT_EQ(to_json_text(std::vector<std::uint8_t>{}), "[]");
  std::string expected = "[";
  // Builds the expected array by hand, with a comma before each element but the first, so the
  // command's JSON is compared with an independent text.
  for (std::size_t i = 0; i < every.size(); ++i) expected += (i ? "," : "") + std::to_string(every[i]);
  EXPECT_EQ(to_json_text(data), expected + "]");
}

TEST_F(NoteAttachmentsTest, MetaAnswersWhatWasSentAndTheUuidIsTheStores) {
  // Empty mime and filename are accepted and come back empty, with no default put in their place.
  const std::string uuid = ok(add_note_attachment(state(), page_, "", "", {1, 2, 3}));
  // The table holds just this one row, so the query needs no condition.
  EXPECT_EQ(text("SELECT uuid FROM note_attachments"), uuid);
  EXPECT_EQ(ok(note_attachment_meta(state(), uuid)), (NoteAttachmentMetaDto{uuid, page_, "", "", 3}));
  EXPECT_EQ(to_json_text(ok(note_attachment_meta(state(), uuid))),
            "{\"uuid\":\"" + uuid + "\",\"pageUuid\":\"" + page_ +
                "\",\"mime\":\"\",\"filename\":\"\",\"sizeBytes\":3}");
}

TEST_F(NoteAttachmentsTest, AfterADeleteOnlyTheMetaIsThere) {
  // 104 and 105 are the letters "hi", which makes the size 2.
  const std::string uuid = ok(add_note_attachment(state(), page_, "text/plain", "a.txt", {104, 105}));
  ASSERT_EQ(ok(delete_note_attachment(state(), uuid)), std::monostate{});
  EXPECT_EQ(failure(note_attachment_data(state(), uuid)), kNoRows);
  // The size still says 2 although the stored data is now empty: it records what was sent and is
  // not worked out from the bytes.
  EXPECT_EQ(ok(note_attachment_meta(state(), uuid)), (NoteAttachmentMetaDto{uuid, page_, "text/plain", "a.txt", 2}));
  EXPECT_EQ(count("SELECT length(data) FROM note_attachments WHERE uuid = ?1", {uuid}), 0);
  // A second delete keeps the first one's mark, size and emptied bytes (the
  // mutation still records it, which stamps the update time).
  const std::string kRow = "SELECT deleted_at || '|' || size_bytes || '|' || length(data) FROM note_attachments "
                           "WHERE uuid = ?1";
  const std::string before = text(kRow, {uuid});
  ASSERT_EQ(ok(delete_note_attachment(state(), uuid)), std::monostate{});
  EXPECT_EQ(text(kRow, {uuid}), before);

  // The page's uuid is found even when the page is deleted.
  const std::string other = ok(add_note_attachment(state(), page_, "m", "b", {1}));
  ASSERT_TRUE(delete_note_page(state(), page_));
  // Both attachments, the live and the deleted one, must still name their page after it is
  // deleted.
  EXPECT_EQ(ok(note_attachment_meta(state(), other)).page_uuid, page_);
  EXPECT_EQ(ok(note_attachment_meta(state(), uuid)).page_uuid, page_);
}

TEST_F(NoteAttachmentsTest, UnknownUuidsWriteNothing) {
  const std::string missing(kMissingUuid);
  // Taken after the set-up, whose page may already have been logged, so only the failing calls are
  // measured.
  const std::int64_t log = logged();
  EXPECT_EQ(failure(add_note_attachment(state(), missing, "m", "f", {1})), kNoRows);
  EXPECT_EQ(failure(delete_note_attachment(state(), missing)), kNoRows);
  EXPECT_EQ(failure(note_attachment_data(state(), missing)), kNoRows);
  EXPECT_EQ(failure(note_attachment_meta(state(), missing)), kNoRows);
  // The fixture adds a page but no attachment, so a count of 0 proves that the failed add stored
  // nothing.
  EXPECT_EQ(rows(), 0);
  EXPECT_EQ(logged(), log);
  // A deleted page still takes attachments.
  ASSERT_TRUE(delete_note_page(state(), page_));
  EXPECT_TRUE(add_note_attachment(state(), page_, "m", "f", {1}));
}

}  // namespace
}  // namespace app_lib::commands
