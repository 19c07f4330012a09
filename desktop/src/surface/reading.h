// The reading-list and saved-page commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kReadingRows[] = {
    sync_row<kNotInThisBuild>("add_reading_list", str("name")),
    sync_row<kNotInThisBuild>("list_reading_lists"),
    sync_row<kNotInThisBuild>("rename_reading_list", i64("listId"), str("name")),
    sync_row<kNotInThisBuild>("delete_reading_list", i64("listId")),
    sync_row<kNotInThisBuild>("add_saved_page", i64("readingListId"), str("url"), str("title")),
    sync_row<kNotInThisBuild>("list_saved_pages", i64("readingListId")),
    sync_row<kNotInThisBuild>("list_saved_pages_with_archived", i64("readingListId")),
    sync_row<kNotInThisBuild>("list_saved_pages_created_in_range", str("from"), str("to")),
    sync_row<kNotInThisBuild>("list_saved_pages_completed_in_range", str("from"), str("to")),
    sync_row<kNotInThisBuild>("move_saved_page", i64("pageId"), i64("targetListId")),
    sync_row<kNotInThisBuild>("set_page_archived", i64("pageId"), boolean("archived")),
    sync_row<kNotInThisBuild>("set_page_completed", i64("pageId"), boolean("completed"), str("completedOn")),
    sync_row<kNotInThisBuild>("delete_saved_page", i64("pageId")),
    sync_row<kNotInThisBuild>("unread_page_counts"),
};

}  // namespace app_lib::surface
