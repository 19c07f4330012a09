// Interface records as JSON: the commands' records are the local command
// bodies' (calyra_app_shared/local/record_json.h has the rules).
#pragma once

#include "calyra_app_shared/local/record_json.h"

namespace app_lib::commands {

using calyra_app_shared::local::json_field;
using calyra_app_shared::local::JsonField;
using calyra_app_shared::local::JsonRecord;
using calyra_app_shared::local::to_json_text;
using calyra_app_shared::local::write_json;

}  // namespace app_lib::commands
