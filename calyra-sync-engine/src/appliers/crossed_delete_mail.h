// Mail messages moved to another folder before another device deletes the
// old folder (crossed_delete.h). A message sits in a folder and in an
// account, and its delete takes its attachments along; none of these
// deletes blanks a column, so nothing but the tombstones is taken back.
#pragma once

#include "crossed_delete_family.h"

namespace calyra_sync_engine::crossed_delete {

// Messages, with their attachments, under folders and accounts.
const Family& mail_messages();

}  // namespace calyra_sync_engine::crossed_delete
