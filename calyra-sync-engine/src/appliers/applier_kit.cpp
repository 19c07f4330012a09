/*
 * Gives appliers an update handler that accepts and does nothing, and turns absent optional
 * values, a null text pointer included, into SQL NULL.
 */
#include "applier_kit.h"

namespace calyra_sync_engine::kit {

EngineResult<void> ignore_update(SqlConn&, std::string_view, OptText, OptText, std::string_view) { return {}; }

SqlValue opt(const std::string* text) { return text ? SqlValue(*text) : SqlValue(); }

SqlValue opt(std::optional<std::int64_t> number) { return number ? SqlValue(*number) : SqlValue(); }

SqlValue opt(std::optional<bool> flag) { return flag ? SqlValue(*flag) : SqlValue(); }

}  // namespace calyra_sync_engine::kit
