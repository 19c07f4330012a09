// The reading-list and saved-page commands.
#pragma once

#include "app_lib/commands/reading.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Maps the reading list and saved page command names to their functions and payload keys. Lists
// and pages are addressed by integer ids, and no key in this table is optional, so a missing or
// null one fails the call. That holds for completedOn too: set_page_completed needs a string there
// even when completed is false. The range commands take from and to as plain strings, and the
// readers check nothing about their form or order.
inline constexpr CommandRow kReadingRows[] = {
    sync_row<&commands::add_reading_list>("add_reading_list", str("name")),
    sync_row<&commands::list_reading_lists>("list_reading_lists"),
    sync_row<&commands::rename_reading_list>("rename_reading_list", i64("listId"), str("name")),
    sync_row<&commands::delete_reading_list>("delete_reading_list", i64("listId")),
    sync_row<&commands::add_saved_page>("add_saved_page", i64("readingListId"), str("url"), str("title")),
    sync_row<&commands::list_saved_pages>("list_saved_pages", i64("readingListId")),
    sync_row<&commands::list_saved_pages_with_archived>("list_saved_pages_with_archived", i64("readingListId")),
    sync_row<&commands::list_saved_pages_created_in_range>("list_saved_pages_created_in_range", str("from"), str("to")),
    sync_row<&commands::list_saved_pages_completed_in_range>("list_saved_pages_completed_in_range", str("from"), str("to")),
    sync_row<&commands::move_saved_page>("move_saved_page", i64("pageId"), i64("targetListId")),
    sync_row<&commands::set_page_archived>("set_page_archived", i64("pageId"), boolean("archived")),
    sync_row<&commands::set_page_completed>("set_page_completed", i64("pageId"), boolean("completed"), str("completedOn")),
    sync_row<&commands::delete_saved_page>("delete_saved_page", i64("pageId")),
    sync_row<&commands::unread_page_counts>("unread_page_counts"),
};

}  // namespace app_lib::surface
