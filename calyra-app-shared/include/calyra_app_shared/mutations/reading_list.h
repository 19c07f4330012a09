// The reading-list mutations: the edits of reading lists and of the web
// pages saved in them, each serving the command of the same name, each in
// the frame of mutations/frame.h. Offline copies of pages are not touched
// here (the command bodies see to them).
//
//   mutation             entity, field                  value (members in this order)
//   add_reading_list     reading_list create            {name, position}
//   rename_reading_list  reading_list "name"            the stored (trimmed) name
//   delete_reading_list  reading_list delete            none (its pages get none)
//   add_saved_page       saved_page create              {reading_list_uuid, title, url}
//   move_saved_page      saved_page "reading_list_uuid" the target list's uuid, also for
//                                                       the list the page is in
//   set_page_archived    saved_page "archived_at"       the stored date-time, or null
//   set_page_completed   saved_page "complete"          {completed: the request's flag,
//                                                       completed_at: the stored date or null}
//   set_page_favicon     saved_page "favicon"           the stored data: URL, or null
//   delete_saved_page    saved_page delete              none
//
// A blank address fails with "invalid argument: url cannot be empty"; an id
// of no row with "sqlite: Query returned no rows" (a list of no row on the
// foreign key); nothing is recorded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calyra_app_shared/mutations/frame.h"

namespace calyra_app_shared::mutations {

// A new last reading list; returns its id.
MutationResult<std::int64_t> add_reading_list(const calyra_core::sql::Connection& conn, std::string_view name,
                                              const ResealHook& hook = vault_hook());
MutationResult<void> rename_reading_list(const calyra_core::sql::Connection& conn, std::int64_t id,
                                         std::string_view name, const ResealHook& hook = vault_hook());
MutationResult<void> delete_reading_list(const calyra_core::sql::Connection& conn, std::int64_t id,
                                         const ResealHook& hook = vault_hook());

// A page saved in the list (address and title trimmed); returns its id.
MutationResult<std::int64_t> add_saved_page(const calyra_core::sql::Connection& conn, std::int64_t list_id,
                                            std::string_view url, std::string_view title,
                                            const ResealHook& hook = vault_hook());
MutationResult<void> move_saved_page(const calyra_core::sql::Connection& conn, std::int64_t id,
                                     std::int64_t list_id, const ResealHook& hook = vault_hook());
MutationResult<void> set_page_archived(const calyra_core::sql::Connection& conn, std::int64_t id, bool archived,
                                       const ResealHook& hook = vault_hook());
MutationResult<void> set_page_favicon(const calyra_core::sql::Connection& conn, std::int64_t id,
                                      const std::optional<std::string>& favicon, const ResealHook& hook = vault_hook());
// Completes the page on `completed_at`, or today without a date; reopening
// ignores the date.
MutationResult<void> set_page_completed(const calyra_core::sql::Connection& conn, std::int64_t id, bool completed,
                                        const std::optional<std::string>& completed_at,
                                        const ResealHook& hook = vault_hook());
MutationResult<void> delete_saved_page(const calyra_core::sql::Connection& conn, std::int64_t id,
                                       const ResealHook& hook = vault_hook());

}  // namespace calyra_app_shared::mutations
