// The account commands against the stand-in server: what goes on the wire
// (tokens, refreshes, bodies), what comes back, and the files of an export
// and an import.
#include "app_lib/commands/account.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>


#include "support/devserver_app.h"
#include "support/saved_pages.h"

namespace app_lib::commands {
namespace {

using testing::error_of;
using testing::file_text;
using calyra_app_shared::testing::write_file;

namespace fs = std::filesystem;
using testing::DevServerAppTest;

// Compared as a whole, dash included, by the tests that call without tokens.
constexpr std::string_view kSessionExpired = "session expired \u2014 sign in again";

// Lets a file on disk be compared with the body hash the server recorded. The buffer holds two hex
// digits for each digest byte and a closing zero: 2 * 32 + 1 = 65 characters.
std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

// Gives the account tests a folder for exported files and two short views to compare with literal
// lists: the requests the server saw and the names left in that folder. Archives to upload mostly
// lie beside the folder, not in it, so that its listing shows only what an export left.
class AccountTest : public DevServerAppTest {
 protected:
  // One "METHOD path" string per request, so a test can check the order and number of calls in one
  // comparison.
  std::vector<std::string> paths() const {
    std::vector<std::string> seen;
    for (const auto& r : requests()) seen.push_back(r.method + " " + r.path);
    return seen;
  }
  fs::path folder() const { return dir.path() / "files"; }
  void SetUp() override { fs::create_directories(folder()); }
  // Sorted because a directory iterator promises no order. Leftover partial files show up here
  // too, which is what the export tests rely on.
  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// ---- the authorized road

TEST_F(AccountTest, WithoutTokensACallExpiresAtOnceAndNothingIsSent) {
  // No sign_in here, so there is no token to send. The empty request list shows that the calls
  // fail before they reach the server.
  EXPECT_EQ(error_of(account_status(state())), kSessionExpired);
  EXPECT_EQ(error_of(feature_flags(state())), kSessionExpired);
  EXPECT_EQ(error_of(resend_verification(state())), kSessionExpired);
  EXPECT_TRUE(requests().empty());
}

// Two 401 answers are queued: the first meets the original call, the second its repeat after the
// refresh. The second is reported as it came, with no further refresh.
TEST_F(AccountTest, AFirst401RefreshesOnceAndASecond401IsFinal) {
  sign_in();
  const auto before = state().api.access_token();
  answer("GET /api/auth/me", 401, "", 2);
  EXPECT_EQ(error_of(account_status(state())), "HTTP 401 Unauthorized: injected status");
  EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/auth/me", "POST /api/auth/refresh", "GET /api/auth/me"}));
  // The refresh stays stored although the repeat failed.
  EXPECT_NE(state().api.access_token(), before);

  // Clears the record so the list below holds only this half. With a single 401 the repeat meets
  // the server's real answer and the call succeeds.
  switches().clear_requests();
  answer("GET /api/account/flags", 401, "", 1);
  const auto flags = feature_flags(state());
  ASSERT_TRUE(flags.has_value()) << flags.error();
  EXPECT_EQ(*flags, std::vector<std::string>{"email"});
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"GET /api/account/flags", "POST /api/auth/refresh", "GET /api/account/flags"}));
  // Compared with the token stored after the refresh, which shows that the repeat didn't reuse the
  // old one.
  EXPECT_TRUE(requests().back().authorization == "Bearer " + *state().api.access_token());
}

// Covers both readers of account data: what they keep of a good answer and which bodies with
// status 200 they still refuse.
TEST_F(AccountTest, StatusAndFlagsReadTheServersAnswer) {
  sign_in();
  const auto status = account_status(state());
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_EQ(to_json_text(*status), R"({"emailVerified":true})");

  // The answer's email_verified comes out as emailVerified, and the other members are dropped.
  answer("GET /api/auth/me", 200, R"({"user_id":"u","email":"e","email_verified":false,"plan":"free"})");
  EXPECT_EQ(to_json_text(account_status(state()).value()), R"({"emailVerified":false})");

  struct Case {
    std::string body;
    std::optional<std::vector<std::string>> flags;  // none: a read error
  };
  // A missing flags member means no flags, and the server's order is kept, not sorted. Space after
  // the value is fine; any other text after it, or a flag that is no string, is a read error.
  const std::vector<Case> cases = {
      {"{}", std::vector<std::string>{}},
      {R"({"flags":["email"]})", std::vector<std::string>{"email"}},
      {R"({"flags":["b","a"]} )", std::vector<std::string>{"b", "a"}},
      {R"({"flags":[]} x)", std::nullopt},
      {R"({"flags":[1]})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // The empty case goes out as a single space, so what is tested is a blank body with status
    // 200.
    answer("GET /api/account/flags", 200, c.body.empty() ? " " : c.body);
    const auto flags = feature_flags(state());
    if (c.flags) {
      ASSERT_TRUE(flags.has_value()) << c.body << ": " << flags.error();
      EXPECT_EQ(*flags, *c.flags) << c.body;
    } else {
      ASSERT_FALSE(flags.has_value()) << c.body;
      // Texts for a bad status start with "HTTP", so this shows that the failure came from reading
      // the body, without fixing its wording.
      EXPECT_FALSE(flags.error().starts_with("HTTP")) << flags.error();
    }
  }
  // One body lacks email_verified, the other is complete but followed by a second JSON value.
  // Neither may pass as a status.
  for (const std::string body : {R"({"user_id":"u","email":"e"})", R"({"user_id":"u","email":"e","email_verified":true} [])"}) {
    answer("GET /api/auth/me", 200, body);
    const auto failed = account_status(state());
    ASSERT_FALSE(failed.has_value()) << body;
    EXPECT_FALSE(failed.error().starts_with("HTTP")) << failed.error();
  }
}

// ---- verification and reset

TEST_F(AccountTest, TokenlessCommandsSendTheirBodiesExactlyAndNoBearer) {
  // Signed in on purpose: a token exists that could be sent, so the empty authorization below
  // means something.
  sign_in();
  const auto tokens = state().api.tokens();
  answer("POST /api/auth/request-reset", 200, "{}");
  answer("POST /api/auth/reset-password", 200, "\"done\"");
  answer("POST /api/auth/verify-email", 200, "{}");
  // The spaces and capitals are there to show that the address is neither trimmed nor lowercased.
  EXPECT_TRUE(request_password_reset(state(), "  Some.One@Example.COM ").has_value());
  EXPECT_TRUE(reset_password(state(), "reset-token", "new secret").has_value());
  EXPECT_TRUE(verify_email(state(), "verify-token").has_value());
  const auto seen = requests();
  ASSERT_EQ(seen.size(), 3u);
  // Whole bodies are compared, so member names and their order are fixed as well.
  EXPECT_EQ(seen[0].body, R"({"email":"  Some.One@Example.COM "})");
  EXPECT_EQ(seen[1].body, R"({"token":"reset-token","new_password":"new secret"})");
  EXPECT_EQ(seen[2].body, R"({"token":"verify-token"})");
  for (const auto& r : seen) EXPECT_EQ(r.authorization, "") << r.path;
  // A reset signs nobody in and leaves the session alone.
  EXPECT_EQ(state().api.tokens(), tokens);
}

// The session could be refreshed, yet the tokenless call makes one request and leaves the tokens
// alone. The error text is taken from the body's error member.
TEST_F(AccountTest, ATokenless401IsNotRefreshed) {
  sign_in();
  const auto tokens = state().api.tokens();
  answer("POST /api/auth/verify-email", 401, R"({"error":"bad token"})");
  EXPECT_EQ(error_of(verify_email(state(), "t")), "HTTP 401 Unauthorized: bad token");
  EXPECT_EQ(paths(), std::vector<std::string>{"POST /api/auth/verify-email"});
  EXPECT_EQ(state().api.tokens(), tokens);
}

// What the value says doesn't matter, only that there is exactly one. An object, a string and an
// array pass; a blank body, two values in a row and a bare word fail.
TEST_F(AccountTest, EveryVerificationAnswerMustBeOneJsonValue) {
  sign_in();
  struct Route {
    std::string route;
    std::function<CommandResult<std::monostate>()> run;
  };
  // The lambdas call the fixture by reference and run only inside this test, each paired with the
  // route whose answer it will meet.
  const std::vector<Route> routes = {
      {"POST /api/auth/verify-email", [&] { return verify_email(state(), "t"); }},
      {"POST /api/auth/resend-verification", [&] { return resend_verification(state()); }},
      {"POST /api/auth/request-reset", [&] { return request_password_reset(state(), "a@b.c"); }},
      {"POST /api/auth/reset-password", [&] { return reset_password(state(), "t", "p"); }},
  };
  for (const auto& r : routes) {
    for (const std::string body : {"{}", "\"ok\"", "[1] "}) {
      answer(r.route, 200, body);
      EXPECT_TRUE(r.run().has_value()) << r.route << " " << body;
    }
    for (const std::string body : {" ", "{} {}", "nope"}) {
      answer(r.route, 200, body);
      const auto failed = r.run();
      ASSERT_FALSE(failed.has_value()) << r.route << " " << body;
      EXPECT_FALSE(failed.error().starts_with("HTTP")) << failed.error();
    }
  }
}

// ---- devices, usage, error reports

TEST_F(AccountTest, DevicesAreTheAnswersDevicesOrAnEmptyArray) {
  // The first call meets the server's own answer, the rest meet prepared ones.
  sign_in();
  const auto real = list_devices(state());
  ASSERT_TRUE(real.has_value()) << real.error();
  EXPECT_TRUE(real->is_array());

  // A missing member and an answer that is no object both give an empty array, but an explicit
  // null is passed on as null. Devices keep their members as sent, while members beside "devices"
  // are dropped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "[]"},
      {R"([{"id":"x"}])", "[]"},
      {R"({"devices":null})", "null"},
      {R"({"devices":[{"id":"a","name":"laptop"}],"other":1})", R"([{"id":"a","name":"laptop"}])"},
  };
  for (const auto& [body, expected] : cases) {
    answer("GET /api/auth/devices", 200, body);
    const auto devices = list_devices(state());
    ASSERT_TRUE(devices.has_value()) << body << ": " << devices.error();
    EXPECT_EQ(to_json_text(*devices), expected) << body;
  }
}

// A missing quota reads as null, and percent and unknown members are left out of the result.
TEST_F(AccountTest, StorageUsageKeepsSnakeCaseAndRefusesBadFigures) {
  sign_in();
  answer("GET /api/account/usage", 200, R"({"usage_bytes":5,"percent":0.5,"extra":true})");
  EXPECT_EQ(to_json_text(fetch_storage_usage(state()).value()), R"({"usage_bytes":5,"quota_bytes":null})");
  answer("GET /api/account/usage", 200, R"({"usage_bytes":5,"quota_bytes":100,"percent":5})");
  EXPECT_EQ(to_json_text(fetch_storage_usage(state()).value()), R"({"usage_bytes":5,"quota_bytes":100})");

  // In turn: no usage, a repeated member, a negative number, a fraction, a negative quota and text
  // after the value. Each must fail although the status is 200.
  for (const std::string body : {"{}", R"({"usage_bytes":1,"usage_bytes":2})", R"({"usage_bytes":-1})",
                                 R"({"usage_bytes":1.5})", R"({"usage_bytes":1,"quota_bytes":-2})",
                                 R"({"usage_bytes":1} x)"}) {
    answer("GET /api/account/usage", 200, body);
    const auto failed = fetch_storage_usage(state());
    ASSERT_FALSE(failed.has_value()) << body;
    EXPECT_FALSE(failed.error().starts_with("HTTP")) << body << ": " << failed.error();
  }
  // This command turns the storage_quota_exceeded code into its own text. Export and import show
  // the generic HTTP 507 text for the same code.
  answer("GET /api/account/usage", 507, R"({"error":"full","code":"storage_quota_exceeded","usage_bytes":9,"quota_bytes":8})");
  EXPECT_EQ(error_of(fetch_storage_usage(state())), "server storage is full");
}

// Reporting an error must not cause another one: signed out, the report is dropped with success,
// and a refusal by the server ends as a line on stderr.
TEST_F(AccountTest, ErrorReportsAreSentOnlySignedInAndNeverFail) {
  EXPECT_TRUE(report_error(state(), nlohmann::json::object({{"message", "boom"}})).has_value());
  EXPECT_TRUE(requests().empty());

  sign_in();
  // Any JSON value is sent as it is, so a plain string arrives in its quotes.
  EXPECT_TRUE(report_error(state(), nlohmann::json("plain text")).has_value());
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].body, "\"plain text\"");

  answer("POST /api/errors", 500, R"({"error":"database down"})");
  ::testing::internal::CaptureStderr();
  // Only this call runs while stderr is captured, so the comparison below also rules out a second
  // line.
  const auto reported = report_error(state(), nlohmann::json::object({{"message", "boom"}}));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reported.has_value());
  EXPECT_EQ(to_json_text(*reported), "null");
  EXPECT_EQ(err, "[errors] report failed: HTTP 500 Internal Server Error: database down\n");
}

// ---- export

TEST_F(AccountTest, PartialNamesReplaceTheExtension) {
  // Only the last extension gives way, so "a.b.c" becomes "a.b.zip.partial". A leading dot doesn't
  // start an extension, which is why ".hidden" keeps its whole name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"backup.zip", "backup.zip.partial"}, {"backup", "backup.zip.partial"},
      {"archive.tar", "archive.zip.partial"}, {".hidden", ".hidden.zip.partial"},
      {"a.b.c", "a.b.zip.partial"},
  };
  for (const auto& [name, partial] : cases) {
    EXPECT_EQ(export_partial_path(fs::path("/x/y") / name), fs::path("/x/y") / partial) << name;
  }
}

// No choice is scripted, so both dialogs count as cancelled. That is a success, not an error:
// export answers false and import null, with no request, pull or event.
TEST_F(AccountTest, CancelledDialogsSendNothing) {
  sign_in();
  const auto exported = export_account_data(app(), state());
  ASSERT_TRUE(exported.has_value());
  EXPECT_FALSE(*exported);
  const auto imported = import_account_data(app(), state());
  ASSERT_TRUE(imported.has_value());
  EXPECT_TRUE(imported->is_null());
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(*pulls, 0);
  EXPECT_TRUE(app().events().empty());
  // The dialogs did open, once each, with the suggested name and the zip filter.
  ASSERT_EQ(app().save_dialogs().size(), 1u);
  EXPECT_EQ(app().save_dialogs()[0], (SaveDialog{"qiro-export.zip", {DialogFilter{"Zip archive", {"zip"}}}}));
  ASSERT_EQ(app().pick_dialogs().size(), 1u);
  EXPECT_EQ(app().pick_dialogs()[0], (PickDialog{{DialogFilter{"Qir\u014d export", {"zip"}}}}));
}

// The chosen name is kept as typed: "backup" gets no .zip and "archive.tar" keeps its own
// extension. The folder listing shows that no partial file stays behind.
TEST_F(AccountTest, AnExportEndsAtTheChosenNameOnly) {
  sign_in();
  for (const std::string name : {"backup.zip", "backup", "archive.tar"}) {
    app().script_save(fs::path(folder() / name));
    const auto exported = export_account_data(app(), state());
    ASSERT_TRUE(exported.has_value()) << name << ": " << exported.error();
    EXPECT_TRUE(*exported);
    EXPECT_TRUE(file_text(folder() / name).starts_with("PK")) << name;
  }
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"archive.tar", "backup", "backup.zip"}));
  for (const auto& r : requests()) EXPECT_FALSE(r.had_nonce) << "the streamed GET carries no nonce";
}

TEST_F(AccountTest, AnExportIsReadableByItsOwnerOnly) {
  // The archive holds the whole account: neither a permissive umask nor the
  // mode of an older file at the chosen name opens it to the machine's
  // other users.
  sign_in();
  // The umask belongs to the whole process, so it is put back by a destructor, which also runs
  // when an ASSERT leaves the test early.
  struct Umask {
    mode_t before = ::umask(0);
    ~Umask() { ::umask(before); }
  } permissive;
  // First a new name, then one held by an older file with mode 0644. With a umask of 0 nothing is
  // masked off, so the 0600 checked below has to come from the export itself.
  for (const bool older_file : {false, true}) {
    const fs::path target = folder() / (older_file ? "replaced.zip" : "new.zip");
    if (older_file) {
      write_file(target, "the older export");
      ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    }
    app().script_save(target);
    const auto exported = export_account_data(app(), state());
    ASSERT_TRUE(exported.has_value()) << exported.error();
    EXPECT_TRUE(file_text(target).starts_with("PK")) << target;
    EXPECT_EQ(calyra_app_shared::testing::mode_of(target), 0600u) << target;
  }
}

// Two calls for the same target must give different names, both in the target's own folder and
// both with the usual beginning and ending.
TEST_F(AccountTest, TheDownloadGoesThroughARandomPartialName) {
  sign_in();
  const auto first = export_partial_file(folder() / "backup");
  const auto second = export_partial_file(folder() / "backup");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.parent_path(), folder());
  EXPECT_TRUE(first.filename().string().starts_with("backup.zip.")) << first;
  EXPECT_TRUE(first.filename().string().ends_with(".partial")) << first;
  // Whatever holds the name a partial file had before is not in the way,
  // and is left alone.
  fs::create_directory(folder() / "backup.zip.partial");
  // A directory can't be opened as a file to write, so an export that used the fixed partial name
  // would fail here.
  app().script_save(fs::path(folder() / "backup"));
  const auto exported = export_account_data(app(), state());
  ASSERT_TRUE(exported.has_value()) << exported.error();
  EXPECT_TRUE(file_text(folder() / "backup").starts_with("PK"));
  EXPECT_EQ(folder_names(), (std::vector<std::string>{"backup", "backup.zip.partial"}));
}

// Writing through the fixed partial name would follow the link and overwrite the file it points
// to. The link must still be there afterwards, and the export must be a regular file of its own.
TEST_F(AccountTest, ALinkPlantedAtThePartialNameLeavesItsTargetUntouched) {
  sign_in();
  const fs::path victim = dir.path() / "victim.txt";
  write_file(victim, "the user's own file");
  fs::create_symlink(victim, folder() / "backup.zip.partial");
  app().script_save(fs::path(folder() / "backup.zip"));
  const auto exported = export_account_data(app(), state());
  ASSERT_TRUE(exported.has_value()) << exported.error();
  EXPECT_EQ(file_text(victim), "the user's own file");
  EXPECT_TRUE(fs::is_symlink(folder() / "backup.zip.partial"));
  EXPECT_FALSE(fs::is_symlink(folder() / "backup.zip"));
  EXPECT_TRUE(file_text(folder() / "backup.zip").starts_with("PK"));
}

// The body is cut once with a declared length and once chunked, where there is no length to
// compare and only the missing end of the stream shows the loss. Both times the older export must
// survive and no partial file may remain.
TEST_F(AccountTest, ABodyCutHalfwayLeavesNoPartialFileAndTheOldTarget) {
  sign_in();
  const fs::path target = folder() / "backup.zip";
  write_file(target, "the older export");
  for (const bool chunked : {false, true}) {
    switches().set_body_cut("GET /api/account/export", devserver::BodyCut{40, chunked});
    app().script_save(target);
    const auto exported = export_account_data(app(), state());
    EXPECT_FALSE(exported.has_value()) << (chunked ? "chunked" : "with a length");
    EXPECT_EQ(file_text(target), "the older export");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"backup.zip"});
  }
  // With the cut removed the same target is replaced, so the failed attempts left nothing that
  // blocks a later one.
  switches().set_body_cut("GET /api/account/export", std::nullopt);
  app().script_save(target);
  ASSERT_TRUE(export_account_data(app(), state()).has_value());
  EXPECT_TRUE(file_text(target).starts_with("PK"));
}

// Export and import share these texts. The body's error member is used when there is one; JSON
// without it is shown whole, and a blank or HTML body gives a short text that goes with the
// status.
TEST_F(AccountTest, FailedAnswersUseTheGenericTextAndCreateNoFile) {
  sign_in();
  struct Case {
    int status;
    std::string body;
    std::string text;
  };
  const std::vector<Case> cases = {
      {404, " ", "HTTP 404 Not Found: not found"},
      {403, R"({"error":"verify first","code":"email_unverified"})", "HTTP 403 Forbidden: verify first"},
      {403, R"({"code":"email_unverified"})", R"(HTTP 403 Forbidden: {"code":"email_unverified"})"},
      {507, R"({"error":"full","code":"storage_quota_exceeded"})", "HTTP 507 Insufficient Storage: full"},
      {500, "<html><body>oops</body></html>", "HTTP 500 Internal Server Error: server error"},
  };
  // Lies outside folder(), so the folder can be expected empty at the end.
  const fs::path zip = dir.path() / "upload.zip";
  write_file(zip, "PK not really");
  for (const auto& c : cases) {
    answer("GET /api/account/export", c.status, c.body);
    app().script_save(fs::path(folder() / "backup.zip"));
    EXPECT_EQ(error_of(export_account_data(app(), state())), c.text);
    answer("POST /api/account/import", c.status, c.body);
    app().script_pick(zip);
    EXPECT_EQ(error_of(import_account_data(app(), state())), c.text);
  }
  EXPECT_TRUE(folder_names().empty());
  EXPECT_EQ(*pulls, 0);
  EXPECT_TRUE(app().events().empty());
}

// The dialogs are answered, so the calls get past them and fail for want of a session. No request
// goes out and no file is created.
TEST_F(AccountTest, SignedOutExportAndImportEndAsExpiredSessions) {
  const fs::path zip = dir.path() / "upload.zip";
  write_file(zip, "PK");
  app().script_save(fs::path(folder() / "backup.zip"));
  EXPECT_EQ(error_of(export_account_data(app(), state())), kSessionExpired);
  app().script_pick(zip);
  EXPECT_EQ(error_of(import_account_data(app(), state())), kSessionExpired);
  EXPECT_TRUE(folder_names().empty());
  EXPECT_TRUE(requests().empty());
}

// The streamed download refreshes and repeats like the other calls, and the failed first attempt
// leaves no file beside the finished one.
TEST_F(AccountTest, AnExportRefreshesOnceAfterA401) {
  sign_in();
  answer("GET /api/account/export", 401, "");
  app().script_save(fs::path(folder() / "backup.zip"));
  const auto exported = export_account_data(app(), state());
  ASSERT_TRUE(exported.has_value()) << exported.error();
  EXPECT_EQ(paths(), (std::vector<std::string>{"GET /api/account/export", "POST /api/auth/refresh",
                                               "GET /api/account/export"}));
  EXPECT_EQ(folder_names(), std::vector<std::string>{"backup.zip"});
}

// ---- import

TEST_F(AccountTest, AnExportImportsBackThenPullsAndSaysChanged) {
  // A real export is used because the server takes only archives of its own. Its requests are
  // cleared so that the import is the only one counted.
  sign_in();
  const fs::path archive = folder() / "backup.zip";
  app().script_save(archive);
  ASSERT_TRUE(export_account_data(app(), state()).value());
  switches().clear_requests();

  app().script_pick(archive);
  const auto imported = import_account_data(app(), state());
  ASSERT_TRUE(imported.has_value()) << imported.error();
  EXPECT_TRUE(imported->contains("imported")) << imported->dump();
  const auto seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  // Equal hashes show that the file went up byte for byte.
  EXPECT_EQ(seen[0].body_sha256, sha256_hex(file_text(archive)));
  EXPECT_TRUE(seen[0].had_nonce);
  // One pull brings the imported data in, and one event tells the app that something changed.
  EXPECT_EQ(*pulls, 1);
  EXPECT_EQ(app().events(), (std::vector<testing::Emitted>{{"changed", "null"}}));
}

// Status 200 isn't enough: without a JSON answer the import counts as failed, so neither the pull
// nor the event may follow.
TEST_F(AccountTest, AnImportAnsweredWithNoJsonNeitherPullsNorSaysChanged) {
  sign_in();
  const fs::path zip = dir.path() / "upload.zip";
  write_file(zip, "PK");
  answer("POST /api/account/import", 200, " ");
  app().script_pick(zip);
  const auto imported = import_account_data(app(), state());
  ASSERT_FALSE(imported.has_value());
  EXPECT_FALSE(imported.error().starts_with("HTTP")) << imported.error();
  EXPECT_EQ(*pulls, 0);
  EXPECT_TRUE(app().events().empty());

  // A picked file that doesn't exist ends in the system's own error text.
  app().script_pick(dir.path() / "missing.zip");
  EXPECT_NE(error_of(import_account_data(app(), state())).find("No such file or directory"), std::string::npos);
}

// Checks that a repeat after a refresh sends the file again from its beginning and not from where
// the first attempt stopped.
TEST_F(AccountTest, ALargeImportArrivesWholeOnBothAttemptsOfA401) {
  sign_in();
  // 64 MiB that no compression or repetition could fake.
  std::string bytes(64u * 1024 * 1024, '\0');
  // The start value is fixed, so each run sends the same bytes. It must not be zero, since shifts
  // and xors would then give nothing but zeros.
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  // Fills eight bytes per round; 64 MiB divides evenly by eight, so no tail is left unfilled.
  for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(bytes.data() + i, &x, 8);
  }
  const fs::path big = dir.path() / "big.zip";
  write_file(big, bytes);
  const std::string digest = sha256_hex(bytes);
  // Only the digest is needed from here on. clear() alone would keep the 64 MiB allocated during
  // the import.
  bytes.clear();
  bytes.shrink_to_fit();

  answer("POST /api/account/import", 401, "");
  app().script_pick(big);
  // The server refuses what is no export of its own, after reading it all.
  EXPECT_EQ(error_of(import_account_data(app(), state())),
            "HTTP 400 Bad Request: not an account export of this server");
  const auto seen = requests();
  // An ASSERT, because the lines below index up to the third request.
  ASSERT_EQ(paths(), (std::vector<std::string>{"POST /api/account/import", "POST /api/auth/refresh",
                                               "POST /api/account/import"}));
  // Requests 0 and 2 are the two uploads; request 1 is the refresh between them.
  for (const std::size_t i : {0u, 2u}) {
    EXPECT_EQ(seen[i].body_bytes, 64u * 1024 * 1024);
    EXPECT_EQ(seen[i].body_sha256, digest);
  }
  EXPECT_EQ(seen[2].authorization, "Bearer " + *state().api.access_token());
}

}  // namespace
}  // namespace app_lib::commands
