// EntityType and OpKind: what kind of row a synced operation concerns and
// what kind of change it is. Both travel as their texts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace calyra_sync {

// The 27 synced kinds in wire order, then Unknown for any kind this build
// does not recognise.
enum class EntityType : std::uint8_t {
  Task, List, Section, Event, Calendar, ReadingList, SavedPage, Project, ProjectItem,
  ProjectLink, NotePage, NoteBlock, NoteAttachment, NoteTag, NotePageTag, NoteDbTable,
  NoteDbField, NoteDbRow, NoteDbView, EntityTag, EmailAccount, EmailFolder, EmailMessage,
  EmailAttachment, EmailDraft, Vault, VaultBlob, Unknown,
};

// The texts of every EntityType, indexed by its value ("task" ... "unknown").
extern const std::array<std::string_view, 28> kEntityTypeTexts;

// Never fails: a text outside the 27 kind names (letter case counts) is Unknown.
EntityType entity_type_from_text(std::string_view text);
std::string_view to_text(EntityType type);

enum class OpKind : std::uint8_t { Create, Update, Delete };

extern const std::array<std::string_view, 3> kOpKindTexts;  // "create", "update", "delete"

// "create", "update" or "delete" (exact bytes); none for any other text.
std::optional<OpKind> op_kind_from_text(std::string_view text);
std::string_view to_text(OpKind kind);

// The platform name this build sends with its pull requests.
std::string_view platform_name();

}  // namespace calyra_sync
