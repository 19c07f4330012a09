// Storage usage, feature flags, account deletion, the export and import of
// account data, and error reports.
#include "bodies.h"
#include "calyra_app_shared/sync_engine/pull_apply.h"
#include "calyra_core/json/writer.h"
#include "calyra_core/uuid.h"
#include "service.h"
#include "zip_archive.h"

namespace devserver {
namespace {

namespace json = calyra_core::json;
using calyra_sync::SyncOperation;

constexpr json::Field kPassword[] = {{"password", json::Need::Required}};

// The export's entries: the manifest first, then the operations, then one
// entry per saved page's content.
constexpr std::string_view kManifestName = "qiro-devserver-export.json";
// import_data compares this text byte for byte, so a change here, even of spacing, makes it refuse
// the exports written before.
constexpr std::string_view kManifest = R"({"format":"qiro-devserver-export","version":1})";
constexpr std::string_view kOperationsName = "operations.json";
constexpr std::string_view kPagePrefix = "pages/";
constexpr std::string_view kPageSuffix = ".mhtml";

// With no quota set, quota_bytes and percent are left out of the answer instead of being sent as
// null.
Reply usage(Service& s, Call& call) {
  LET(bytes, s.store().usage(call.user_id));
  const auto quota = s.switches().quota();
  json::Writer out;
  out.begin_object().key("usage_bytes").unsigned_integer(bytes);
  if (quota) {
    out.key("quota_bytes").unsigned_integer(*quota);
    // A quota of 0 counts as full, which also avoids dividing by zero. Otherwise 50 bytes of 200
    // give 25.
    out.key("percent").number(*quota == 0 ? 100.0 : 100.0 * static_cast<double>(bytes) / static_cast<double>(*quota));
  }
  out.end_object();
  return json_answer(out.take());
}

Reply flags(Service& s, Call& call) {
  LET(on, s.flags_of(call.user_id));
  json::Writer out;
  out.begin_object().key("flags").begin_array();
  for (const std::string& flag : on) out.string(flag);
  out.end_array().end_object();
  return json_answer(out.take());
}

// A signed-in session is not enough here: the password has to be given again. An account that is
// no longer found gets the same 403 as a wrong password.
Reply delete_account(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "DeleteAccountRequest", kPassword));
  LET(user, s.store().user_by_id(call.user_id));
  if (!user || !password_matches(user->password_hash, *body[0])) {
    return std::unexpected(error_answer(403, "wrong password"));
  }
  TRY(s.store().delete_user(call.user_id));
  return empty_object();
}

// The browser downloads the export by its address, with a "ct" ticket
// instead of the bearer token.
constexpr std::int64_t kExportTicketSeconds = 60;

// The purpose and the argument after it must match what export_data passes to authorise_by_ticket.
Reply export_token(Service& s, Call& call) {
  return s.ticket_answer(call.user_id, "export", "", kExportTicketSeconds);
}

Reply export_data(Service& s, Call& call) {
  // The route is registered as Access::Public, so this ticket check is what ties the request to an
  // account. It has to come before call.user_id is used below.
  TRY(s.authorise_by_ticket(call, "export", ""));
  LET(ops, s.store().operations_after(call.user_id, 0, std::numeric_limits<int>::max()));
  json::Writer list;
  list.begin_array();
  for (SyncOperation& op : ops) {
    // The export carries no sequence numbers, and import_data clears them again on whatever it
    // reads.
    op.seq.reset();
    calyra_sync::write_operation(list, op);
  }
  list.end_array();
  // The order matters: import_data looks for the manifest at index 0 and the operations at index
  // 1.
  std::vector<ZipEntry> entries{{std::string(kManifestName), std::string(kManifest)},
                                {std::string(kOperationsName), list.take()}};
  LET(pages, s.store().page_contents(call.user_id));
  for (auto& [uuid, bytes] : pages) {
    entries.emplace_back(std::string(kPagePrefix) + uuid + std::string(kPageSuffix), std::move(bytes));
  }
  return download(Answer(200, write_zip(entries), "application/zip"), "qiro-export.zip");
}

json::Result<std::vector<SyncOperation>> read_operations(std::string_view text) {
  std::vector<SyncOperation> ops;
  auto done = json::parse(text, [&](json::Reader& in) { return json::assign_list(ops, in, calyra_sync::read_operation); });
  if (!done) return std::unexpected(done.error());
  return ops;
}

// The page uuid an entry name holds, when it is "pages/<uuid>.mhtml".
std::optional<std::string> page_of(const std::string& name) {
  if (!name.starts_with(kPagePrefix) || !name.ends_with(kPageSuffix)) return std::nullopt;
  // The subtraction cannot wrap: the prefix ends in a slash, which the suffix does not contain, so
  // the two never overlap in a short name. "pages/x.mhtml" has 13 characters, 6 of them prefix and
  // 6 suffix, which leaves "x" for the uuid check to refuse.
  std::string uuid = name.substr(kPagePrefix.size(), name.size() - kPagePrefix.size() - kPageSuffix.size());
  if (!calyra_core::is_canonical_uuid(uuid)) return std::nullopt;
  return uuid;
}

// Nothing is stored until the archive, the manifest and the whole operations list have been read.
// Single operations that are refused are counted and skipped, while an unreadable list fails the
// request.
Reply import_data(Service& s, Call& call) {
  const auto entries = read_zip(call.http.body);
  const Answer refused = error_answer(400, "not an account export of this server");
  // The size test must stay ahead of the indexing, which relies on two entries being there.
  if (!entries || entries->size() < 2 || (*entries)[0].first != kManifestName ||
      (*entries)[0].second != kManifest || (*entries)[1].first != kOperationsName) {
    return std::unexpected(refused);
  }
  auto ops = read_operations((*entries)[1].second);
  if (!ops) return std::unexpected(error_answer(400, "operations.json: " + ops.error().display()));
  std::vector<SyncOperation> accepted;
  std::uint64_t rejected = 0;
  for (SyncOperation& op : *ops) {
    op.seq.reset();
    // The size is measured on the operation's JSON after its sequence number is cleared.
    if (op.device_id.empty() || refusal_of(op, calyra_sync::to_json(op).size())) {
      ++rejected;
    } else {
      accepted.push_back(std::move(op));
    }
  }
  const auto quota = s.switches().quota();
  // The operations go in before the pages, so an import refused for the quota returns 507 without
  // writing page content.
  LET(outcome, s.store().append(call.user_id, accepted, quota));
  if (!outcome.stored) {
    return std::unexpected(coded_error(507, "storage quota exceeded", "storage_quota_exceeded"));
  }
  std::uint64_t pages = 0;
  // Entries 0 and 1 are the manifest and the operations. Later entries whose names do not fit the
  // page pattern are passed over without being counted as rejected.
  for (std::size_t i = 2; i < entries->size(); ++i) {
    const auto uuid = page_of((*entries)[i].first);
    if (!uuid) continue;
    TRY(s.store().put_page_content(call.user_id, *uuid, (*entries)[i].second));
    ++pages;
  }
  json::Writer out;
  out.begin_object()
      .key("imported").unsigned_integer(accepted.size())
      .key("pages_restored").unsigned_integer(pages)
      .key("rejected").unsigned_integer(rejected)
      .end_object();
  return json_answer(out.take());
}

// Any account writes error reports, and an admin reads them: only texts of
// bounded length are kept, whatever else the body holds.
constexpr std::size_t kMessageBytes = 2000;
// Also the limit for the report's whole JSON text that report_error stores beside the parsed
// fields.
constexpr std::size_t kStackBytes = 32000;
constexpr std::size_t kShortBytes = 200;
constexpr std::size_t kFingerprintBytes = 1000;

// The text cut to at most `limit` bytes without splitting a UTF-8 character.
std::string cut(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut
  // moves back, so a character is dropped whole. "aé" is 3 bytes; with limit 2 the cut moves from
  // 2 to 1 and leaves "a".
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// Missing, non-string and empty members all give nullopt, so the value_or fallbacks in read_report
// cover the three cases alike.
std::optional<std::string> text_member(const nlohmann::json& report, const char* key, std::size_t limit) {
  if (!report.is_object() || !report.contains(key) || !report[key].is_string()) return std::nullopt;
  std::string text = report[key].get<std::string>();
  if (text.empty()) return std::nullopt;
  return cut(std::move(text), limit);
}

// Accepts JSON of whatever shape: a bare string is the message itself, and a value without a
// usable "message" is kept as its own compact JSON, so {"a":1} has the message {"a":1}.
ErrorReport read_report(const nlohmann::json& report) {
  ErrorReport out;
  if (report.is_string()) out.message = cut(report.get<std::string>(), kMessageBytes);
  else out.message = text_member(report, "message", kMessageBytes).value_or(cut(json::to_compact(report), kMessageBytes));
  out.stack = text_member(report, "stack", kStackBytes);
  out.route = text_member(report, "route", kShortBytes);
  out.app_version = text_member(report, "app_version", kShortBytes);
  // Only the server writes its own reports.
  out.source = text_member(report, "platform", 40).value_or("unknown");
  if (out.source == "server") out.source = "unknown";
  // Without a fingerprint of their own, reports with the same message share one: "boom" gives
  // "|boom".
  out.fingerprint = text_member(report, "fingerprint", kFingerprintBytes).value_or("|" + out.message);
  return out;
}

Reply report_error(Service& s, Call& call) {
  LET(report, json::parse_value(call.http.body));
  TRY(s.store().add_error_report(call.user_id, read_report(report), cut(json::to_compact(report), kStackBytes)));
  return empty_object();
}

}  // namespace

void record_server_error(Service& s, const std::string& user_id, const std::string& route, const Answer& answer) {
  // Exceptions are turned off, so a body that is not JSON gives a discarded value. That is no
  // object, and the message falls back to the status, such as "HTTP 500".
  const auto body = nlohmann::json::parse(answer.body, nullptr, false);
  ErrorReport report;
  report.source = "server";
  report.message = cut(body.is_object() && body.contains("error") && body["error"].is_string()
                           ? body["error"].get<std::string>()
                           : "HTTP " + std::to_string(answer.status),
                       kMessageBytes);
  report.route = route;
  report.app_version = std::string(calyra_app_shared::sync_engine::kAppVersion);
  // Built from route and message, so a repeated failure of one route with the same message gets
  // the same fingerprint.
  report.fingerprint = "server|" + route + "|" + report.message;
  // The report of a failing state database may fail too; the answer stands.
  (void)s.store().add_error_report(user_id, report, answer.body.substr(0, kMessageBytes));
}

// The export is the one public route here, because export_data checks its ticket itself.
void add_account_routes(Router& router, Service& s) {
  router.add("GET", "/api/account/usage", Access::User, bound(s, usage));
  router.add("GET", "/api/account/flags", Access::User, bound(s, flags));
  router.add("POST", "/api/account/delete", Access::User, bound(s, delete_account));
  router.add("POST", "/api/account/export_token", Access::User, bound(s, export_token));
  router.add("GET", "/api/account/export", Access::Public, bound(s, export_data));
  router.add("POST", "/api/account/import", Access::User, bound(s, import_data));
  router.add("POST", "/api/errors", Access::User, bound(s, report_error));
}

}  // namespace devserver
