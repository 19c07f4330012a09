/*
 * Maps entity types and operation kinds to their wire texts and back by position: an enumerator's
 * numeric value is the index of its text, so each table must keep the enumerators' order. A text
 * that matches nothing becomes the last entity type, but no operation kind at all. The platform
 * name is settled by the preprocessor at build time.
 */
#include "calyra_sync/entity_type.h"

#include <algorithm>

namespace calyra_sync {

// "unknown" must stay last because the fallback index is size() - 1; new types go before it.
const std::array<std::string_view, 28> kEntityTypeTexts = {
    "task",          "list",          "section",       "event",         "calendar",
    "reading_list",  "saved_page",    "project",       "project_item",  "project_link",
    "note_page",     "note_block",    "note_attachment", "note_tag",    "note_page_tag",
    "note_db_table", "note_db_field", "note_db_row",   "note_db_view",  "entity_tag",
    "email_account", "email_folder",  "email_message", "email_attachment", "email_draft",
    "vault",         "vault_blob",    "unknown",
};

const std::array<std::string_view, 3> kOpKindTexts = {"create", "update", "delete"};

EntityType entity_type_from_text(std::string_view text) {
  auto it = std::find(kEntityTypeTexts.begin(), kEntityTypeTexts.end(), text);
  // "list" gives 1; a text not in the table gives 27.
  return static_cast<EntityType>(it == kEntityTypeTexts.end() ? kEntityTypeTexts.size() - 1
                                                               : it - kEntityTypeTexts.begin());
}

std::string_view to_text(EntityType type) { return kEntityTypeTexts[static_cast<std::size_t>(type)]; }

std::optional<OpKind> op_kind_from_text(std::string_view text) {
  auto it = std::find(kOpKindTexts.begin(), kOpKindTexts.end(), text);
  if (it == kOpKindTexts.end()) return std::nullopt;
  return static_cast<OpKind>(it - kOpKindTexts.begin());
}

std::string_view to_text(OpKind kind) { return kOpKindTexts[static_cast<std::size_t>(kind)]; }

std::string_view platform_name() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "macos";
#else
  return "linux";
#endif
}

}  // namespace calyra_sync
