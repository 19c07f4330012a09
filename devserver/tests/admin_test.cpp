// The admin console's routes: who may use them, and that each answers the
// server's real state in the console's shapes.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "calyra_core/sqlite.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"
#include "support/dev_client.h"

namespace devserver::testing {
namespace {

namespace fs = std::filesystem;
using calyra_sync::EntityType;
using calyra_sync::SyncOperation;
using Json = nlohmann::json;

// Checks the admin routes against a live server that has one admin and one ordinary account. Tests
// shape the state through the public routes, the server's switches, the /_dev/ routes or files on
// disk, then read it back as the admin and compare the JSON. The routes listed here are the ones
// that must turn away everybody else. Two tests at the end start servers of their own, one to vary
// the start options and one to open a state folder with an older schema.
constexpr const char* kAdminRoutes[] = {
    "/api/admin/overview", "/api/admin/users",  "/api/admin/devices",  "/api/admin/mail-queue",
    "/api/admin/errors",   "/api/admin/sentry", "/api/admin/releases", "/api/admin/flags",
};

// The fixture registers the admin first and the ordinary account second, and the users test relies
// on that order. Both access tokens stay the same for the whole test, so any change of rights has
// to show through tokens issued earlier.
class AdminTest : public DevServerTest {
 protected:
  void adjust(Options& options) override {
    options.admin_emails = {"Boss@Example.com"};  // named before the account exists
    // With no flag on for everyone, a flag seen in a test can only come from what that test
    // switched on.
    options.flags = {};
    options.releases_dir = releases_.path();
  }
  void SetUp() override {
    DevServerTest::SetUp();
    admin = client().sign_up("boss@example.com").first;
    // Registered by a direct call so that the body can carry an acquisition source; the admin has
    // none, which gives the users test both cases.
    const Reply r = client().call("POST", "/api/auth/register",
                                  Json{{"email", "b@example.com"}, {"password", "password1"},
                                       {"acquisition_source", "podcast"}}.dump());
    ASSERT_EQ(r.status, 200) << r.body;
    other = Json::parse(r.body)["access_token"];
    // The flag routes take a user's id in their path, so it is asked for once here.
    other_id = Json::parse(client().call("GET", "/api/auth/me", std::nullopt, other).body)["user_id"];
  }
  // Parsing runs without exceptions: a body that is not JSON gives a discarded value, and the test
  // fails on its comparisons with the path and body printed instead of stopping on a throw.
  Json get(const std::string& path, const std::string& token) {
    const Reply r = client().call("GET", path, std::nullopt, token);
    EXPECT_EQ(r.status, 200) << path << ": " << r.body;
    return Json::parse(r.body, nullptr, false);
  }
  // The expected status is a parameter so that refusals can go through the same helper. A DELETE
  // without a body stays without one.
  Json send(const char* method, const std::string& path, const std::string& token,
            std::optional<std::string> body = std::nullopt, int status = 200) {
    // A browser's PUT without a body still says "Content-Length: 0".
    if (!body && std::string_view(method) == "PUT") body = "";
    const Reply r = client().call(method, path, std::move(body), token);
    EXPECT_EQ(r.status, status) << method << " " << path << ": " << r.body;
    return Json::parse(r.body, nullptr, false);
  }
  void report(const Json& body) {
    EXPECT_EQ(client().call("POST", "/api/errors", body.dump(), other).status, 200) << body.dump();
  }
  // Starts empty, so the releases route has nothing to show until a test writes files here.
  TempDir releases_;
  std::string admin, other, other_id;
};

// The probe answers any signed-in account with 200 and a yes or no, while the other routes refuse:
// 403 for a known account without rights, 401 for no token at all.
TEST_F(AdminTest, OnlyAdminsGetPastTheProbe) {
  EXPECT_EQ(get("/api/admin/me", admin), Json({{"is_admin", true}}));
  EXPECT_EQ(get("/api/admin/me", other), Json({{"is_admin", false}}));
  EXPECT_EQ(client().call("GET", "/api/admin/me").status, 401);
  for (const char* route : kAdminRoutes) {
    EXPECT_EQ(client().call("GET", route, std::nullopt, other).status, 403) << route;
    EXPECT_EQ(client().call("GET", route).status, 401) << route;
  }
  EXPECT_EQ(client().call("POST", "/api/admin/flags/email", std::string(R"({"enabled_for_all":true})"), other).status, 403);
  EXPECT_EQ(client().call("PUT", "/api/admin/flags/email/users/" + other_id, std::string(), other).status, 403);
  // A 403 alone would not show that nothing was written, so the flags are read back after the two
  // refused changes.
  EXPECT_EQ(get("/api/account/flags", other)["flags"], Json::array()) << "the refused change did nothing";

  // The switch makes and unmakes admins while the server runs.
  ASSERT_EQ(client().call("POST", "/_dev/admin", std::string(R"({"email":"B@example.com"})")).status, 200);
  // This token was issued before the switch, so the right must be looked up at the time of the
  // request, not taken from the token. The request above leaves out "admin", which counts as true,
  // and its capital B must still find the account.
  EXPECT_EQ(get("/api/admin/me", other), Json({{"is_admin", true}}));
  EXPECT_EQ(client().call("GET", "/api/admin/users", std::nullopt, other).status, 200);
  ASSERT_EQ(client().call("POST", "/_dev/admin", std::string(R"({"email":"b@example.com","admin":false})")).status, 200);
  EXPECT_EQ(client().call("GET", "/api/admin/users", std::nullopt, other).status, 403);
  // Without an address there is no account to change, so the request itself is refused.
  EXPECT_EQ(client().call("POST", "/_dev/admin", std::string(R"({"admin":true})")).status, 400);
}

// Only the ordinary account syncs. That makes each count below tell apart what registration does
// from what syncing does.
TEST_F(AdminTest, OverviewUsersAndDevicesCountTheState) {
  SyncOperation op{std::nullopt, "phone-1", EntityType::List, "11111111-1111-4111-8111-111111111111",
                   calyra_sync::OpKind::Create, std::nullopt, Json{{"name", "Groceries"}}, "2026-01-01 00:00:00.000"};
  ASSERT_EQ(client().call("POST", "/api/sync/push", calyra_sync::to_json(calyra_sync::PushRequest{"phone-1", {op}}), other).status, 200);
  // The pull, not the push, is what carries the client version, platform and device name that the
  // devices list shows later.
  ASSERT_EQ(client().call("POST", "/api/sync/pull",
                          calyra_sync::to_json(calyra_sync::PullRequest{"phone-1", 0, "1.0.9", "android", "Pixel"}), other).status, 200);
  // Small enough that the one pushed list takes more than 80 of the 100 bytes, which puts this
  // account over the 80 percent mark.
  server().switches().set_quota(100);

  const Json overview = get("/api/admin/overview", admin);
  EXPECT_EQ(overview["server"]["version"], "1.0.10");
  EXPECT_EQ(overview["server"]["sync_epoch"], 9);
  EXPECT_EQ(overview["server"]["storage_quota_bytes"], 100);
  EXPECT_GE(overview["server"]["uptime_secs"].get<std::int64_t>(), 0);
  // Two accounts with one session each, one device from the pull, and one account over 80 percent;
  // the admin stores nothing and stays at 0.
  EXPECT_EQ(overview["totals"], Json({{"users", 2}, {"devices", 1}, {"active_sessions", 2}, {"users_over_80pct", 1}}));
  // The admin has signed up and called admin routes, yet only the account that synced counts as
  // active.
  EXPECT_EQ(overview["activity"]["active_users_7d"], 1);
  EXPECT_EQ(overview["activity"]["active_users_30d"], 1);
  // Days are grouped: both sign-ups fall into one entry with count 2, and its day has the ten
  // characters of a form like 2026-01-01.
  ASSERT_EQ(overview["activity"]["signups_by_day"].size(), 1u);
  EXPECT_EQ(overview["activity"]["signups_by_day"][0]["count"], 2);
  EXPECT_EQ(overview["activity"]["signups_by_day"][0]["day"].get<std::string>().size(), 10u);
  EXPECT_GT(overview["storage"]["pg_database_bytes"].get<std::int64_t>(), 0);
  EXPECT_TRUE(overview["storage"]["data_dir_bytes"].is_number());
  for (const char* key : {"total_bytes", "available_bytes", "used_percent"}) {
    EXPECT_TRUE(overview["disk"][key].is_number()) << key;
  }

  const Json users = get("/api/admin/users", admin)["users"];
  ASSERT_EQ(users.size(), 2u);
  // Accounts come in the order they registered, so the admin is first.
  const Json& boss = users[0];
  const Json& b = users[1];
  EXPECT_EQ(boss["email"], "boss@example.com");
  EXPECT_EQ(boss["is_admin"], true);
  EXPECT_EQ(boss["acquisition_source"], nullptr);
  // Null, not the sign-up time: an account that has never synced has not been seen.
  EXPECT_EQ(boss["last_seen_at"], nullptr);
  EXPECT_EQ(boss["percent_of_quota"], 0.0);
  EXPECT_EQ(b["id"], other_id);
  EXPECT_EQ(b["is_admin"], false);
  EXPECT_EQ(b["email_verified"], true);
  EXPECT_EQ(b["acquisition_source"], "podcast");
  EXPECT_EQ(b["device_count"], 1);
  EXPECT_EQ(b["session_count"], 1);
  EXPECT_EQ(b["op_count"], 1);
  EXPECT_EQ(b["mail_accounts"], 0);
  // Nineteen characters hold a date and a time to the second, such as 2026-01-01 00:00:00, without
  // the milliseconds that sync timestamps carry.
  EXPECT_EQ(b["created_at"].get<std::string>().size(), 19u);
  EXPECT_EQ(b["last_seen_at"].get<std::string>().size(), 19u);
  EXPECT_GT(b["storage"]["db_bytes"].get<std::int64_t>(), 0);
  // The total has to be exactly the sum of its three parts, so a new kind of storage must be added
  // to this check as well.
  EXPECT_EQ(b["storage"]["total_bytes"], b["storage"]["db_bytes"].get<std::int64_t>() +
                                             b["storage"]["pages_bytes"].get<std::int64_t>() +
                                             b["storage"]["mail_bytes"].get<std::int64_t>());
  EXPECT_GT(b["percent_of_quota"].get<double>(), 80.0);

  const Json devices = get("/api/admin/devices", admin)["devices"];
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["user_id"], other_id);
  EXPECT_EQ(devices[0]["email"], "b@example.com");
  EXPECT_EQ(devices[0]["device_id"], "phone-1");
  EXPECT_EQ(devices[0]["device_name"], "Pixel");
  EXPECT_EQ(devices[0]["platform"], "android");
  EXPECT_EQ(devices[0]["client_version"], "1.0.9");
  EXPECT_EQ(devices[0]["first_seen_at"].get<std::string>().size(), 19u);
  // Comparing text is enough here: the times have a fixed width and run from year down to second,
  // so text order is time order.
  EXPECT_LE(devices[0]["first_seen_at"].get<std::string>(), devices[0]["last_seen_at"].get<std::string>());
}

TEST_F(AdminTest, ErrorReportsGroupByFingerprintAsText) {
  // The fingerprint alone ties this report to the next one, whose message differs.
  const Json first = {{"message", "TypeError: x is undefined"}, {"stack", "at f (a.js:1:2)"}, {"route", "/todo"},
                      {"platform", "web"}, {"app_version", "1.0.10"}, {"fingerprint", "todo/useLists|at f (a.js:1:2)"}};
  report(first);
  Json again = first;
  again["message"] = "TypeError: x is undefined (again)";
  report(again);
  // Three odd cases in one report: a message that is an object, a stack that is a number, and a
  // platform that names the server itself.
  report({{"message", {{"html", "<b>not text</b>"}}}, {"stack", 42}, {"platform", "server"}, {"fingerprint", "w|1"}});
  report({{"message", "desktop boom"}, {"platform", "desktop"}, {"fingerprint", "x|2"}});

  const Json errors = get("/api/admin/errors", admin);
  EXPECT_EQ(errors["distinct_24h"], 3);
  // Sources count single reports, 2 + 1 + 1 = 4, while the distinct figure above counts groups, so
  // the two reports with one fingerprint make it 3.
  EXPECT_EQ(errors["counts_by_source"], Json({{"web", 2}, {"desktop", 1}, {"unknown", 1}}));
  const Json recent = errors["recent"];
  ASSERT_EQ(recent.size(), 3u);
  // The list runs from the newest group to the oldest, placed by the latest report in each. The
  // first two reports were sent before the others, so their group is last.
  const Json& grouped = recent[2];
  EXPECT_EQ(grouped["count"], 2);
  EXPECT_EQ(grouped["message"], "TypeError: x is undefined (again)") << "the latest report speaks for its group";
  EXPECT_EQ(grouped["source"], "web");
  EXPECT_EQ(grouped["route"], "/todo");
  EXPECT_EQ(grouped["email"], "b@example.com");
  EXPECT_EQ(grouped["app_version"], "1.0.10");
  EXPECT_EQ(grouped["stack"], "at f (a.js:1:2)");
  EXPECT_EQ(grouped["last_seen_at"].get<std::string>().size(), 19u);
  // A report may not claim to be the server's, and what is no text is kept
  // only as the text of its JSON.
  const Json& odd = recent[1];
  EXPECT_EQ(odd["source"], "unknown");
  EXPECT_TRUE(odd["message"].is_string());
  // The number 42 is dropped to null, unlike the message, which is kept as text even when it was
  // an object.
  EXPECT_EQ(odd["stack"], nullptr);
  EXPECT_EQ(odd["route"], nullptr);
  EXPECT_EQ(recent[0]["source"], "desktop");

  // A long message is cut, and never inside a character.
  report({{"message", std::string(1999, 'a') + "\u00e9\u00e9"}, {"platform", "web"}, {"fingerprint", "long"}});
  // The text is 1999 bytes of "a" and two characters of two bytes each, 2003 in all. The first of
  // them fills bytes 2000 and 2001, so a limit of 2000 bytes would split it; the whole character
  // goes and 1999 bytes remain. A limit counted in characters would have kept it.
  const std::string cut = get("/api/admin/errors", admin)["recent"][0]["message"];
  EXPECT_EQ(cut, std::string(1999, 'a'));
}

TEST_F(AdminTest, TheServersOwnFailuresAreReportedNotItsRefusals) {
  // Refusals and answers it means to give are no failures.
  EXPECT_EQ(client().call("GET", "/api/admin/sentry", std::nullopt, admin).status, 501);
  // This 500 is one the test ordered through the switch, so it must not show up as a failure of
  // the server.
  server().switches().set_status("GET /api/auth/me", StatusOverride{500, 1, ""});
  EXPECT_EQ(client().call("GET", "/api/auth/me", std::nullopt, other).status, 500);
  EXPECT_EQ(get("/api/admin/errors", admin)["recent"], Json::array());

  // A state database that lost a table fails the routes that read it.
  {
    // A second connection to the database file the running server uses. It lives only inside this
    // block, so it is gone before the request below.
    auto conn = calyra_core::sql::Connection::open((state_.path() / "devserver.db").string());
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(conn->execute_batch("DROP TABLE mail_states;").has_value());
  }
  EXPECT_EQ(client().call("DELETE", "/api/mail/accounts/a1", std::nullopt, other).status, 500);
  const Json errors = get("/api/admin/errors", admin);
  EXPECT_EQ(errors["counts_by_source"], Json({{"server", 1}}));
  ASSERT_EQ(errors["recent"].size(), 1u);
  EXPECT_EQ(errors["recent"][0]["source"], "server");
  // The route is recorded as its pattern, not as the path with a1 in it, so failures for different
  // accounts carry the same route.
  EXPECT_EQ(errors["recent"][0]["route"], "DELETE /api/mail/accounts/{account}");
  EXPECT_EQ(errors["recent"][0]["email"], "b@example.com");
  // The message has to name the missing table, so that the console shows the cause and not just
  // the status.
  EXPECT_NE(errors["recent"][0]["message"].get<std::string>().find("mail_states"), std::string::npos)
      << errors["recent"][0]["message"];
}

TEST_F(AdminTest, MailQueueHoldsTheMailsTheServerSent) {
  // This request has no token, and the account is found by the address in its body; the next one
  // takes the account from its token. Both mails therefore belong to the same account.
  ASSERT_EQ(client().call("POST", "/api/auth/request-reset", std::string(R"({"email":"b@example.com"})")).status, 200);
  ASSERT_EQ(client().call("POST", "/api/auth/resend-verification", std::string("{}"), other).status, 200);
  const Json queue = get("/api/admin/mail-queue", admin);
  EXPECT_EQ(queue["counts"], Json({{"done", 2}}));
  ASSERT_EQ(queue["recent"].size(), 2u);
  // Newest first: the verification mail was asked for last. The kinds here are longer than those
  // in the outbox the auth tests read, which says "verify" and "reset".
  const Json& latest = queue["recent"][0];
  EXPECT_EQ(latest["kind"], "verify_email");
  EXPECT_EQ(latest["email"], "b@example.com");
  EXPECT_EQ(latest["status"], "done");
  EXPECT_EQ(latest["attempts"], 1);
  EXPECT_EQ(latest["last_error"], nullptr);
  EXPECT_EQ(latest["account_uuid"], nullptr);
  EXPECT_EQ(latest["created_at"].get<std::string>().size(), 19u);
  EXPECT_EQ(queue["recent"][1]["kind"], "reset_password");
}

TEST_F(AdminTest, ReleasesComeFromTheFeedAndSentryOnlyWhenCanned) {
  // Has to run before the files below are written: an empty releases folder is answered with 404,
  // not with an empty list.
  Reply none = client().call("GET", "/api/admin/releases", std::nullopt, admin);
  EXPECT_EQ(none.status, 404);
  EXPECT_NE(none.body.find("no releases"), std::string::npos) << none.body;
  const Reply sentry = client().call("GET", "/api/admin/sentry", std::nullopt, admin);
  EXPECT_EQ(sentry.status, 501);
  EXPECT_NE(sentry.body.find("not configured"), std::string::npos) << sentry.body;

  // The nine letters written here are the 9 bytes expected as size_bytes below. The stream is a
  // temporary, so the file is closed at the end of the statement, before the server reads it.
  std::ofstream(releases_.path() / "qiro_1.2.3_x64-setup.exe") << "installer";
  // Three kinds of entry: a signed file in the releases folder, an unsigned one at another host,
  // and one without a signature whose url climbs out of /releases/.
  std::ofstream(releases_.path() / "latest.json") << Json{
      {"version", "1.2.3"}, {"pub_date", "2026-12-01T10:00:00Z"},
      {"platforms",
       {{"windows-x86_64", {{"signature", "c2ln"}, {"url", "/releases/qiro_1.2.3_x64-setup.exe"}}},
        {"darwin-aarch64", {{"signature", ""}, {"url", "https://cdn.example.com/Qiro.app.tar.gz"}}},
        {"linux-x86_64", {{"url", "/releases/../secret"}}}}}}.dump();
  const Json releases = get("/api/admin/releases", admin)["releases"];
  ASSERT_EQ(releases.size(), 3u);
  // What a remote file can show: the filename is the last part of its url, an empty signature
  // reads as "none", and the size is null because the file is not in the releases folder.
  const Json expected_mac = {{"platform", "macos"}, {"channel", "stable"}, {"version", "1.2.3"}, {"status", nullptr},
                             {"pub_date", "2026-12-01T10:00:00Z"}, {"signing", "none"},
                             {"url", "https://cdn.example.com/Qiro.app.tar.gz"}, {"filename", "Qiro.app.tar.gz"},
                             {"size_bytes", nullptr}};
  // The order follows the feed's own keys, which a JSON object keeps sorted: darwin, linux,
  // windows. The displayed name "macos" would sort after "linux", so it does not decide the order.
  EXPECT_EQ(releases[0], expected_mac);
  EXPECT_EQ(releases[1]["platform"], "linux");
  // The entry is still listed, but a url with ".." in it gets no size.
  EXPECT_EQ(releases[1]["size_bytes"], nullptr);
  EXPECT_EQ(releases[2]["platform"], "windows");
  EXPECT_EQ(releases[2]["signing"], "signed");
  EXPECT_EQ(releases[2]["size_bytes"], 9);

  // The extra braces around the issue make a list of one object. What is set here must come back
  // unchanged, and after the DELETE the route answers 501 again.
  const Json canned = {{"org", "qiro"}, {"project", "web"},
                       {"issues", {{{"id", "1"}, {"title", "Boom"}, {"count", 3}, {"user_count", 1}}}}};
  ASSERT_EQ(client().call("POST", "/_dev/sentry", canned.dump()).status, 200);
  EXPECT_EQ(get("/api/admin/sentry", admin), canned);
  ASSERT_EQ(client().call("DELETE", "/_dev/sentry").status, 200);
  EXPECT_EQ(client().call("GET", "/api/admin/sentry", std::nullopt, admin).status, 501);
}

TEST_F(AdminTest, FlagsSwitchForOneAccountOrEveryone) {
  const Json initial = get("/api/admin/flags", admin)["flags"];
  // The flag is listed although the options turned nothing on, so the console can offer it for
  // switching.
  ASSERT_EQ(initial.size(), 1u);
  EXPECT_EQ(initial[0]["flag"], "email");
  EXPECT_FALSE(initial[0]["description"].get<std::string>().empty());
  EXPECT_EQ(initial[0]["enabled_for_all"], false);
  EXPECT_EQ(initial[0]["user_ids"], Json::array());

  const std::string for_other = "/api/admin/flags/email/users/" + other_id;
  // One request and the flags both accounts should see after it. An empty optional means that
  // account is not checked for the step.
  struct Step {
    const char* method;
    std::string path;
    std::optional<std::string> body;
    int status;
    std::optional<Json> admin_flags, other_flags;  // /api/account/flags after the step
  };
  // Each step builds on the state the one before it left, so the order matters. The repeated PUT
  // must change nothing. Removing the account's own entry has no visible effect while the flag is
  // on for everyone, but once that is off the account has nothing left; without the DELETE it
  // would still see "email". The last four are refusals for a bad value, an unknown flag or an
  // unknown user. Json{"email"} is a list with one string, not a plain string.
  const Step steps[] = {
      {"PUT", for_other, std::nullopt, 200, Json::array(), Json{"email"}},
      {"PUT", for_other, std::nullopt, 200, Json::array(), Json{"email"}},
      {"POST", "/api/admin/flags/email", R"({"enabled_for_all":true})", 200, Json{"email"}, Json{"email"}},
      {"DELETE", for_other, std::nullopt, 200, Json{"email"}, Json{"email"}},
      {"POST", "/api/admin/flags/email", R"({"enabled_for_all":false})", 200, Json::array(), Json::array()},
      {"POST", "/api/admin/flags/email", R"({"enabled_for_all":"yes"})", 400, std::nullopt, std::nullopt},
      {"POST", "/api/admin/flags/nope", R"({"enabled_for_all":true})", 404, std::nullopt, std::nullopt},
      {"PUT", "/api/admin/flags/email/users/nobody", std::nullopt, 404, Json::array(), Json::array()},
      {"PUT", "/api/admin/flags/nope/users/" + other_id, std::nullopt, 404, std::nullopt, std::nullopt},
  };
  for (const Step& step : steps) {
    const Json answer = send(step.method, step.path, admin, step.body, step.status);
    // Only a successful change answers with the flag's record; index 0 is enough because the list
    // holds just the one flag.
    if (step.status == 200) {
      // The answer is the changed record, as the list now has it.
      EXPECT_EQ(answer, get("/api/admin/flags", admin)["flags"][0]) << step.method << " " << step.path;
    }
    if (step.admin_flags) {
      EXPECT_EQ(get("/api/account/flags", admin)["flags"], *step.admin_flags) << step.path;
    }
    if (step.other_flags) {
      EXPECT_EQ(get("/api/account/flags", other)["flags"], *step.other_flags) << step.path;
    }
  }
  send("PUT", for_other, admin);
  // After the steps above no entry may be left, so the list holds exactly this one id.
  EXPECT_EQ(get("/api/admin/flags", admin)["flags"][0]["user_ids"], Json{other_id});
}

// The three rounds share one state folder, so a round must not inherit from the one before: the
// empty list has to give no flags although "email" was on just earlier.
TEST(AdminFlagsAtStart, TheOptionsDecideWhatIsOnForEveryone) {
  TempDir dir;
  for (const auto& [flags, expected] : std::vector<std::pair<std::vector<std::string>, Json>>{
           {{"email"}, Json{"email"}}, {{}, Json::array()}, {{"email", "beta"}, Json{"email", "beta"}}}) {
    Options options = test_options(dir.path(), false);
    options.flags = flags;
    // Declared inside the loop, so each server is gone before the next one opens the same folder.
    auto server = Server::start(options);
    ASSERT_TRUE(server.has_value()) << server.error();
    DevClient client((*server)->client_config());
    const std::string token = client.sign_up("a@example.com").first;
    EXPECT_EQ(Json::parse(client.call("GET", "/api/account/flags", std::nullopt, token).body)["flags"], expected);
  }
}

// A state folder written before accounts kept their source, devices their
// first sighting and error reports their texts.
constexpr std::string_view kEarlierState = R"(
CREATE TABLE users (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE COLLATE NOCASE, password_hash TEXT NOT NULL,
  email_verified INTEGER NOT NULL, created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')));
CREATE TABLE devices (user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, device_id TEXT NOT NULL,
  device_name TEXT, platform TEXT, client_version TEXT, last_seen_at TEXT NOT NULL, PRIMARY KEY (user_id, device_id));
CREATE TABLE error_reports (id INTEGER PRIMARY KEY, user_id TEXT NOT NULL, report TEXT NOT NULL,
  received_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f', 'now')));
INSERT INTO users (id, email, password_hash, email_verified) VALUES ('u1', 'old@example.com', 'x', 1);
INSERT INTO devices VALUES ('u1', 'laptop', NULL, 'linux', '1.0.10', strftime('%Y-%m-%d %H:%M:%f', 'now'));
INSERT INTO error_reports (user_id, report) VALUES ('u1', '{"message":"old"}'), ('u1', '{"message":"older"}');
)";

// The old tables are written before any server has touched the folder, so the start itself has to
// bring them up to date. Every answer checked below depends on columns the old schema lacks.
TEST(AdminEarlierState, ReadsAStateFolderOfAnEarlierServer) {
  TempDir dir;
  {
    // The file must have the name the server opens, or the server would start on an empty database
    // of its own and the test would check nothing old.
    auto conn = calyra_core::sql::Connection::open((dir.path() / "devserver.db").string());
    ASSERT_TRUE(conn.has_value());
    ASSERT_TRUE(conn->execute_batch(kEarlierState).has_value());
  }
  Options options = test_options(dir.path(), false);
  options.admin_emails = {"boss@example.com"};
  auto server = Server::start(options);
  ASSERT_TRUE(server.has_value()) << server.error();
  DevClient client((*server)->client_config());
  // The admin is a new account in the old database, which also shows that registration works on
  // the updated tables.
  const std::string token = client.sign_up("boss@example.com").first;
  const auto get = [&](const char* path) { return Json::parse(client.call("GET", path, std::nullopt, token).body); };

  const Json devices = get("/api/admin/devices")["devices"];
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0]["first_seen_at"], devices[0]["last_seen_at"]) << "unknown first sighting: the last one";
  const Json users = get("/api/admin/users")["users"];
  ASSERT_EQ(users.size(), 2u);
  // The old account was created before the admin signed up, so it comes first.
  EXPECT_EQ(users[0]["email"], "old@example.com");
  EXPECT_EQ(users[0]["acquisition_source"], nullptr);
  // Reports without texts stand each on their own, told by what was received.
  const Json errors = get("/api/admin/errors");
  // Without a fingerprint there is nothing to group by, so two reports make two groups.
  EXPECT_EQ(errors["distinct_24h"], 2);
  ASSERT_EQ(errors["recent"].size(), 2u);
  // Both old reports come from a single INSERT and so share one received time. The newest-first
  // order then depends on which row was inserted later, and that is the one saying "older".
  EXPECT_EQ(errors["recent"][0]["message"], R"({"message":"older"})");
  EXPECT_EQ(errors["recent"][0]["source"], "unknown");
}

}  // namespace
}  // namespace devserver::testing
