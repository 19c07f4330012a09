// What the command bodies share when they turn a service's answer into
// theirs: the local command bodies' helpers.
#pragma once

#include "calyra_app_shared/local/answers.h"

namespace app_lib::commands::detail {

using calyra_app_shared::local::detail::as_null;
using calyra_app_shared::local::detail::as_records;
using calyra_app_shared::local::detail::record_of;
using calyra_app_shared::local::detail::view_of;

}  // namespace app_lib::commands::detail
