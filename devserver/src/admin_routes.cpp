// The admin console's routes: what the server holds, read from its state
// (accounts, devices, operations, saved copies, mail, error reports), the
// release feed it serves, and the feature flags an admin switches. Every
// route but "/api/admin/me" is refused to accounts that are not admins.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "calyra_app_shared/sync_engine/pull_apply.h"
#include "calyra_core/json/reader.h"
#include "service.h"
#include "web_files.h"

namespace devserver {
namespace {

namespace fs = std::filesystem;
namespace sync_engine = calyra_app_shared::sync_engine;
using Json = nlohmann::json;

constexpr int kRecentErrors = 100;
constexpr int kRecentMail = 50;

// Absent text is sent as null, so the key is present in each record either way.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The state folder's files apart from the state database (the mailbox, the
// keys, the client configuration), and the database itself with its log.
struct Footprint {
  std::uint64_t data_bytes = 0;
  std::uint64_t database_bytes = 0;
};

// SQLite in write-ahead mode keeps its log and shared memory beside the database as "-wal" and
// "-shm" files, and these count as database. A file of the same name in a subfolder has another
// parent path and counts as data.
bool is_database_file(const fs::path& file, const fs::path& database) {
  const std::string name = file.filename().string();
  const std::string base = database.filename().string();
  return file.parent_path() == database.parent_path() &&
         (name == base || name == base + "-wal" || name == base + "-shm");
}

// Cannot report a failure: what cannot be read is left out, so the sums are a best effort.
Footprint footprint(const Service& s) {
  Footprint out;
  const fs::path database = s.options().state_dir / "devserver.db";
  std::vector<fs::path> roots{s.options().state_dir};
  if (!s.options().mailbox_dir.empty()) roots.push_back(s.options().mailbox_dir);
  std::error_code ec;
  for (const fs::path& root : roots) {
    // The error_code overloads keep the walk from throwing on file system errors. An error ends
    // the walk of this root, keeps the sizes added so far, and the next root is still visited.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Kept apart from ec, which the loop condition tests: a file that vanishes between listing
      // and sizing is skipped without ending the walk.
      std::error_code size_ec;
      if (!it->is_regular_file(size_ec)) continue;
      const std::uint64_t size = it->file_size(size_ec);
      if (size_ec) continue;
      (is_database_file(it->path(), database) ? out.database_bytes : out.data_bytes) += size;
    }
    ec.clear();
  }
  return out;
}

Reply me(Service& s, Call& call) { return json_answer(Json{{"is_admin", s.is_admin(call.user_id)}}.dump()); }

// Per account: what its quota counts, split into operations, saved copies
// and mail, and the share of the quota.
struct Usage {
  std::uint64_t counted = 0;
  std::uint64_t pages = 0;
  // Length in bytes of the stored mail state's text. The users route adds it on top of counted for
  // total_bytes, while percent_of_quota is worked out from counted alone.
  std::uint64_t mail = 0;
  std::size_t mail_accounts = 0;
};

// Takes three separate reads of the store, and a failure of one of them fails the whole result.
// The figures may therefore stem from slightly different moments.
StoreResult<Usage> usage_of(Service& s, const std::string& user_id) {
  Usage u;
  LET(counted, s.store().usage(user_id));
  LET(pages, s.store().page_bytes(user_id));
  LET(mail, s.store().mail_state(user_id));
  u.counted = counted;
  u.pages = pages;
  // An empty state is stored as the two characters "{}", which count as 0 bytes, not 2.
  u.mail = mail == "{}" ? 0 : mail.size();
  // Text that does not parse leaves mail_accounts at 0, while its bytes are still counted.
  const Json state = Json::parse(mail, nullptr, false);
  if (state.is_object() && state.contains("accounts") && state["accounts"].is_array()) {
    u.mail_accounts = state["accounts"].size();
  }
  return u;
}

// Null means that no quota is set. The result is not capped: 300 bytes against a quota of 200 give
// 150. A quota of 0 gives 100 instead of a division by zero.
Json percent_of(std::uint64_t bytes, std::optional<std::uint64_t> quota) {
  if (!quota) return nullptr;
  if (*quota == 0) return 100.0;
  return 100.0 * static_cast<double>(bytes) / static_cast<double>(*quota);
}

// The comparison is strict: with a quota of 1000, 800 bytes are not over and 801 are. Without a
// quota no account is over.
bool over_80(std::uint64_t bytes, std::optional<std::uint64_t> quota) {
  return quota && static_cast<double>(bytes) > 0.8 * static_cast<double>(*quota);
}

Reply overview(Service& s, Call&) {
  LET(totals, s.store().totals());
  LET(users, s.store().user_summaries());
  const auto quota = s.switches().quota();
  std::int64_t over = 0;
  for (const UserSummary& u : users) {
    // One store query per account. A single failure ends the route with an error instead of a
    // count that is too low.
    LET(usage, s.store().usage(u.id));
    if (over_80(usage, quota)) ++over;
  }
  // Started as an array so that no signups give [] and not null.
  Json signups = Json::array();
  for (const auto& [day, count] : totals.signups_by_day) signups.push_back({{"day", day}, {"count", count}});
  // The database part of this goes out as pg_database_bytes, although it is the size of the
  // devserver.db files.
  const Footprint used = footprint(s);
  // These nulls stand when the file system gives no usable figures, and the rest of the overview
  // is still answered.
  Json disk = {{"total_bytes", nullptr}, {"available_bytes", nullptr}, {"used_percent", nullptr}};
  std::error_code ec;
  const fs::space_info space = fs::space(s.options().state_dir, ec);
  // fs::space marks a figure it cannot tell with the largest value of its type. The test for a
  // capacity above 0 protects the division below. With 1000 in total and 250 available,
  // used_percent is 75; space reserved for privileged users counts as used.
  if (!ec && space.capacity > 0 && space.capacity != static_cast<std::uintmax_t>(-1)) {
    disk = {{"total_bytes", space.capacity},
            {"available_bytes", space.available},
            {"used_percent", 100.0 * static_cast<double>(space.capacity - space.available) /
                                 static_cast<double>(space.capacity)}};
  }
  const Json answer = {
      {"server",
       {{"version", std::string(sync_engine::kAppVersion)},
        {"uptime_secs", s.uptime_seconds()},
        {"sync_epoch", sync_engine::kSyncEpoch},
        {"storage_quota_bytes", quota ? Json(*quota) : Json(nullptr)}}},
      {"totals",
       {{"users", totals.users},
        {"devices", totals.devices},
        {"active_sessions", totals.active_sessions},
        {"users_over_80pct", over}}},
      {"activity",
       {{"active_users_7d", totals.active_users_7d},
        {"active_users_30d", totals.active_users_30d},
        {"signups_by_day", signups}}},
      {"storage", {{"data_dir_bytes", used.data_bytes}, {"pg_database_bytes", used.database_bytes}}},
      {"disk", disk},
  };
  return json_answer(answer.dump());
}

Reply users(Service& s, Call&) {
  LET(list, s.store().user_summaries());
  // Read once, so that the rows of one answer are measured against the same quota.
  const auto quota = s.switches().quota();
  Json out = Json::array();
  for (const UserSummary& u : list) {
    LET(usage, usage_of(s, u.id));
    // The two figures come from separate queries, and pages may exceed counted. Capping it keeps
    // the unsigned subtraction for db_bytes from wrapping: counted 100 and pages 120 give pages
    // 100 and db_bytes 0, not a number near 2^64.
    const std::uint64_t pages = std::min(usage.pages, usage.counted);
    out.push_back({{"id", u.id},
                   {"email", u.email},
                   {"is_admin", s.switches().is_admin(u.email)},
                   {"email_verified", u.email_verified},
                   {"created_at", u.created_at},
                   {"acquisition_source", optional_text(u.acquisition_source)},
                   {"storage",
                    {{"total_bytes", usage.counted + usage.mail},
                     {"db_bytes", usage.counted - pages},
                     {"pages_bytes", pages},
                     {"mail_bytes", usage.mail}}},
                   {"percent_of_quota", percent_of(usage.counted, quota)},
                   {"device_count", u.device_count},
                   {"session_count", u.session_count},
                   {"op_count", u.op_count},
                   {"mail_accounts", usage.mail_accounts},
                   {"last_seen_at", optional_text(u.last_seen_at)}});
  }
  return json_answer(Json{{"users", out}}.dump());
}

// Missing values are not all treated alike: the name becomes null, the platform "unknown" and the
// client version an empty text.
Reply devices(Service& s, Call&) {
  LET(list, s.store().fleet());
  Json out = Json::array();
  for (const FleetDevice& d : list) {
    out.push_back({{"user_id", d.user_id},
                   {"device_id", d.device_id},
                   {"device_name", optional_text(d.device_name)},
                   {"email", d.email},
                   {"platform", d.platform.value_or("unknown")},
                   {"client_version", d.client_version.value_or("")},
                   {"first_seen_at", d.first_seen_at},
                   {"last_seen_at", d.last_seen_at}});
  }
  return json_answer(Json{{"devices", out}}.dump());
}

Reply mail_queue(Service& s, Call&) {
  LET(counts, s.store().mail_job_counts());
  LET(recent, s.store().recent_mail_jobs(kRecentMail));
  // Made an object up front, so that an empty queue gives {} and not null.
  Json by_status = Json::object();
  for (const auto& [status, n] : counts) by_status[status] = n;
  Json jobs = Json::array();
  for (const MailJob& j : recent) {
    jobs.push_back({{"id", j.id},
                    {"kind", j.kind},
                    {"email", j.email},
                    {"account_uuid", optional_text(j.account_uuid)},
                    {"status", j.status},
                    {"attempts", j.attempts},
                    {"last_error", optional_text(j.last_error)},
                    {"created_at", j.created_at}});
  }
  return json_answer(Json{{"counts", by_status}, {"recent", jobs}}.dump());
}

Reply errors(Service& s, Call&) {
  LET(distinct, s.store().distinct_errors_24h());
  LET(by_source, s.store().error_counts_by_source_24h());
  LET(groups, s.store().error_groups(kRecentErrors));
  Json counts = Json::object();
  for (const auto& [source, n] : by_source) counts[source] = n;
  Json recent = Json::array();
  for (const ErrorGroup& g : groups) {
    recent.push_back({{"id", g.id},
                      {"source", g.source},
                      {"message", g.message},
                      {"route", optional_text(g.route)},
                      {"email", optional_text(g.email)},
                      {"count", g.count},
                      {"app_version", optional_text(g.app_version)},
                      {"last_seen_at", g.last_seen_at},
                      {"stack", optional_text(g.stack)}});
  }
  return json_answer(Json{{"distinct_24h", distinct}, {"counts_by_source", counts}, {"recent", recent}}.dump());
}

// The canned text from the switches is sent unchanged with status 200, so it has to be valid JSON
// already. Without one the route answers 501.
Reply sentry(Service& s, Call&) {
  if (auto canned = s.switches().sentry_answer()) return json_answer(*canned);
  return std::unexpected(error_answer(501, "error service not configured"));
}

// The platform keys of the release feed ("windows-x86_64") as the console
// names systems.
std::string system_of(const std::string& key) {
  // Without a hyphen find returns npos and the whole key is kept. "darwin-aarch64" becomes
  // "macos", and "windows-x86_64" becomes "windows".
  const std::string os = key.substr(0, key.find('-'));
  if (os == "darwin") return "macos";
  return os;
}

// The last segment of a URL's path, still percent-encoded.
std::string filename_of(const std::string& url) {
  // Query and fragment go first, because they may hold slashes: "/files/app%20one.zip?from=a/b"
  // gives "app%20one.zip". With no slash at all, npos + 1 wraps to 0 and the whole path is the
  // name. A path ending in a slash gives an empty name.
  std::string path = url.substr(0, url.find_first_of("?#"));
  return path.substr(path.rfind('/') + 1);
}

// Every way of having no usable feed ends in the same 404: no folder configured, no latest.json,
// text that does not parse, no "platforms" object, or an empty one.
Reply releases(Service& s, Call&) {
  const Answer none = error_answer(404, "no releases");
  if (s.options().releases_dir.empty()) return std::unexpected(none);
  // Opened anew for each request, so a replaced feed shows without a restart.
  std::ifstream in(s.options().releases_dir / "latest.json", std::ios::binary);
  if (!in) return std::unexpected(none);
  std::stringstream text;
  text << in.rdbuf();
  const Json feed = Json::parse(text.str(), nullptr, false);
  if (!feed.is_object() || !feed.contains("platforms") || !feed["platforms"].is_object()) {
    return std::unexpected(none);
  }
  // Gives null for a missing or non-text member, so one odd entry does not fail the list. The
  // contains test must precede the indexing, since a const JSON object may not be indexed by a key
  // it lacks.
  const auto text_of = [](const Json& object, const char* key) -> Json {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key] : Json(nullptr);
  };
  Json out = Json::array();
  for (const auto& [key, entry] : feed["platforms"].items()) {
    const Json url = text_of(entry, "url");
    const Json signature = text_of(entry, "signature");
    const std::string name = url.is_string() ? filename_of(url.get<std::string>()) : "";
    // Stays null when the entry has no file name, the file is not found here or its size cannot be
    // read.
    Json size = nullptr;
    // Only a file this server serves itself has a size it knows.
    if (!name.empty()) {
      if (auto file = served_file(s.options().releases_dir, name)) {
        std::error_code ec;
        const auto bytes = fs::file_size(*file, ec);
        if (!ec) size = bytes;
      }
    }
    out.push_back({{"platform", system_of(key)},
                   {"channel", "stable"},
                   {"version", text_of(feed, "version")},
                   {"status", nullptr},
                   {"pub_date", text_of(feed, "pub_date")},
                   {"signing", signature.is_string() && !signature.get<std::string>().empty() ? "signed" : "none"},
                   {"url", url},
                   {"filename", name.empty() ? Json(nullptr) : Json(name)},
                   {"size_bytes", size}});
  }
  if (out.empty()) return std::unexpected(none);
  return json_answer(Json{{"releases", out}}.dump());
}

// ---- feature flags

StoreResult<Json> flag_record(Service& s, const FlagInfo& info) {
  // Reads the settings back from the store. The changing routes call it after their write, so
  // their answer shows what is stored and not what was asked for.
  LET(for_all, s.store().flag_for_all(info.flag));
  LET(users, s.store().flag_users(info.flag));
  return Json{{"flag", info.flag}, {"description", info.description}, {"enabled_for_all", for_all}, {"user_ids", users}};
}

Reply flags(Service& s, Call&) {
  Json out = Json::array();
  // The catalogue decides which flags are listed, not the settings in the store.
  for (const FlagInfo& info : s.flag_catalogue()) {
    LET(record, flag_record(s, info));
    out.push_back(std::move(record));
  }
  return json_answer(Json{{"flags", out}}.dump());
}

// On success the pointer is never null, so callers dereference it without a test.
std::expected<const FlagInfo*, Answer> known_flag(Service& s, const std::string& flag) {
  const FlagInfo* info = s.flag_info(flag);
  if (!info) return std::unexpected(error_answer(404, "no such feature flag"));
  return info;
}

Reply set_global(Service& s, Call& call) {
  LET(info, known_flag(s, call.params.at(0)));
  LET(body, calyra_core::json::parse_value(call.http.body));
  // Numbers and texts such as 1 or "true" are refused instead of converted. The check also has to
  // precede get<bool>, which throws on another type.
  if (!body.is_object() || !body.contains("enabled_for_all") || !body["enabled_for_all"].is_boolean()) {
    return std::unexpected(error_answer(400, "enabled_for_all must be true or false"));
  }
  TRY(s.store().set_flag_for_all(info->flag, body["enabled_for_all"].get<bool>()));
  LET(record, flag_record(s, *info));
  return json_answer(record.dump());
}

// Shared by PUT and DELETE. Both the flag and the account are looked up before the write, so an
// unknown one gives 404 and leaves no setting behind.
Reply set_for_user(Service& s, Call& call, bool on) {
  LET(info, known_flag(s, call.params.at(0)));
  LET(user, s.store().user_by_id(call.params.at(1)));
  if (!user) return std::unexpected(error_answer(404, "no such user"));
  TRY(s.store().set_flag_for_user(info->flag, user->id, on));
  LET(record, flag_record(s, *info));
  return json_answer(record.dump());
}

Reply user_on(Service& s, Call& call) { return set_for_user(s, call, true); }
Reply user_off(Service& s, Call& call) { return set_for_user(s, call, false); }

}  // namespace

// The order of the placeholders in a pattern matters: the handlers read {flag} as parameter 0 and
// {user} as parameter 1.
void add_admin_routes(Router& router, Service& s) {
  router.add("GET", "/api/admin/me", Access::User, bound(s, me));
  router.add("GET", "/api/admin/overview", Access::Admin, bound(s, overview));
  router.add("GET", "/api/admin/users", Access::Admin, bound(s, users));
  router.add("GET", "/api/admin/devices", Access::Admin, bound(s, devices));
  router.add("GET", "/api/admin/mail-queue", Access::Admin, bound(s, mail_queue));
  router.add("GET", "/api/admin/errors", Access::Admin, bound(s, errors));
  router.add("GET", "/api/admin/sentry", Access::Admin, bound(s, sentry));
  router.add("GET", "/api/admin/releases", Access::Admin, bound(s, releases));
  router.add("GET", "/api/admin/flags", Access::Admin, bound(s, flags));
  router.add("POST", "/api/admin/flags/{flag}", Access::Admin, bound(s, set_global));
  router.add("PUT", "/api/admin/flags/{flag}/users/{user}", Access::Admin, bound(s, user_on));
  router.add("DELETE", "/api/admin/flags/{flag}/users/{user}", Access::Admin, bound(s, user_off));
}

}  // namespace devserver
