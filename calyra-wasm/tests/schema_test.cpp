// The operation table: its shape, the kinds the Part's value rules fix for
// the telling operations, and the page's generated copy of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calyra_wasm/schema.h"

namespace calyra_wasm {
namespace {

// Answers null for a name the table lacks, so callers must check before they use the result.
const Operation* find(std::string_view name) {
  for (const Operation& op : operations()) {
    if (op.name == name) return &op;
  }
  return nullptr;
}

// Writes a signature as the cases below spell it: argument kinds parted by spaces, then the
// result. With no arguments `out` stays empty, which is why those cases begin with a space, as in
// " -> json".
std::string kinds_text(const Operation& op) {
  std::string out;
  for (ArgKind kind : op.args) out += std::string(out.empty() ? "" : " ") + std::string(to_text(kind));
  return out + " -> " + std::string(to_text(op.result));
}

TEST(Schema, EveryOperationOnceWithANameForEachParameter) {
  const auto table = operations();
  // An exact count, so adding or removing an operation means changing this number too.
  EXPECT_EQ(table.size(), 160u);
  std::set<std::string_view> names;
  for (const Operation& op : table) {
    // insert() reports false in `second` when the name is already in the set, which is how a
    // duplicate shows.
    EXPECT_TRUE(names.insert(op.name).second) << op.name << " twice";
    // Keys and kinds are parallel lists: the key at a position names the argument whose kind
    // stands at the same position.
    EXPECT_EQ(op.keys.size(), op.args.size()) << op.name;
    EXPECT_NE(op.run, nullptr) << op.name;
    // Stops the test here, because the next line reads the first character.
    ASSERT_FALSE(op.name.empty());
    EXPECT_TRUE(op.name[0] >= 'a' && op.name[0] <= 'z') << op.name;
    EXPECT_EQ(op.name.find('_'), std::string_view::npos) << op.name;
  }
}

TEST(Schema, KindsFollowTheNativeCommands) {
  struct Case {
    std::string_view name;
    std::string kinds;
  };
  // The expected signatures are written out by hand, so a changed parameter or result kind shows
  // up here even when the table agrees with itself.
  const Case cases[] = {
      {"addTask", "number text optionalNumber optionalText -> number"},
      {"addTaskList", "text optionalText -> number"},
      {"addNoteAttachment", "text text text bytes -> text"},
      {"noteAttachmentData", "text -> bytes"},
      {"historyFeed", "optionalNumber number json -> json"},
      {"entityHistory", "text optionalNumber number -> json"},
      {"updateNoteDbView",
       "text optionalText optionalText optionalText optionalBoolean optionalBoolean optionalNumber -> none"},
      {"updateVaultSettings", "text optionalText optionalNumber optionalJson -> none"},
      {"createVault", "text text json -> json"},
      {"addNotePage", "optionalText text text optionalText -> text"},
      {"setCompleted", "number boolean text -> none"},
      {"listTasks", "number -> json"},
      {"taskCounts", " -> json"},
      {"storageUsage", " -> optionalJson"},
      {"storageBreakdown", " -> json"},
      {"setPageFavicon", "number optionalText -> none"},
      {"deviceId", " -> text"},
      {"lastSeq", " -> number"},
      {"setLastSeq", "number -> none"},
      {"pendingPush", " -> json"},
      {"markSynced", "json -> none"},
      {"applyPull", "text -> json"},
      {"recordRejected", "number -> none"},
      {"recordStorageUsage", "optionalNumber optionalNumber -> none"},
      {"syncWarning", " -> optionalText"},
  };
  for (const auto& c : cases) {
    const Operation* op = find(c.name);
    // Must stop the test, as the next line follows the pointer.
    ASSERT_NE(op, nullptr) << c.name;
    EXPECT_EQ(kinds_text(*op), c.kinds) << c.name;
  }
}

// The page's table is this one: QIRO_WRITE_GENERATED=1 rewrites the file
// after the table changed.
TEST(Schema, ThePagesGeneratedTableIsThisOne) {
  const std::string expected = typescript_module();
  // Only the exact value "1" rewrites the file. The test then goes on to the comparison, so a
  // writing run also checks what it wrote.
  if (const char* write = std::getenv("QIRO_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is opened for reading. Binary mode here and below keeps line endings from being
    // translated.
    std::ofstream(QIRO_GENERATED_OPERATIONS, std::ios::binary) << expected;
  }
  std::ifstream in(QIRO_GENERATED_OPERATIONS, std::ios::binary);
  ASSERT_TRUE(in) << QIRO_GENERATED_OPERATIONS << " is missing; run with QIRO_WRITE_GENERATED=1";
  std::stringstream text;
  text << in.rdbuf();
  // Compared inside EXPECT_TRUE so that a mismatch prints this message and not both whole texts,
  // as EXPECT_EQ would.
  EXPECT_TRUE(text.str() == expected) << QIRO_GENERATED_OPERATIONS
                                      << " differs from the engine's table; run with QIRO_WRITE_GENERATED=1";
}

}  // namespace
}  // namespace calyra_wasm
