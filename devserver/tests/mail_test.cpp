// The mail service over a local mailbox: connecting through the OAuth
// start address, the listing, one message, actions, disconnecting, the body
// and attachment tokens with the URLs they open, and sending queued drafts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "calyra_app_shared/api/mail_records.h"
#include "calyra_sync/pull.h"
#include "calyra_sync/push.h"
#include "support/dev_client.h"

namespace devserver::testing {
namespace {

namespace api = calyra_app_shared::api;
namespace fs = std::filesystem;
using calyra_sync::EntityType;
using calyra_sync::OpKind;
using calyra_sync::SyncOperation;
using Json = nlohmann::json;

// The message nests a multipart/alternative (text and HTML) inside a multipart/mixed that also
// carries a CSV file, so reading it takes two levels of boundaries. The base64 line is 12
// characters with one "=" of padding, so it decodes to 12 / 4 * 3 - 1 = 8 bytes, "a,b\n1,2\n".
// Tests compare both that size and those bytes, so a change to the attachment must be carried
// through to them.
constexpr std::string_view kWithAttachment =
    "From: Ann Example <ann@example.com>\r\n"
    "To: Bob <bob@example.com>\r\n"
    "Cc: carol@example.com\r\n"
    "Subject: Quarterly report\r\n"
    "Date: Tue, 03 Mar 2026 10:00:00 +0000\r\n"
    "Message-ID: <q1@example.com>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: multipart/alternative; boundary=\"b2\"\r\n"
    "\r\n"
    "--b2\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n"
    "\r\n"
    "Numbers are up.\r\n"
    "--b2\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p>Numbers are <b>up</b>.</p>\r\n"
    "--b2--\r\n"
    "--b1\r\n"
    "Content-Type: text/csv; name=\"q1.csv\"\r\n"
    "Content-Disposition: attachment; filename=\"q1.csv\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "YSxiCjEsMgo=\r\n"
    "--b1--\r\n";

// The message has no MIME headers, so its body is plain text and there is no HTML part. The
// "<there> &" in the body is there for the escaping check in TokensOpenTheBodyAndTheAttachment.
// The date is the caller's choice because it decides where the message stands in a listing.
std::string plain_message(const std::string& subject, const std::string& date) {
  return "From: dan@example.com\r\nTo: me@example.com\r\nSubject: " + subject + "\r\nDate: " + date +
         "\r\n\r\nHello <there> & welcome.\r\n";
}

// Text without the line end a MIME part may keep before its boundary.
std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Seeds a mailbox on disk and keeps what a test learns about it over the API. The operation log is
// read through a moving cursor: each server_ops() call returns just what the server added since
// the call before, so a test that pulls once after connecting sees only the effects of its later
// steps. Calling server_ops() for any other reason in between swallows operations that a later
// assertion expects.
class MailTest : public DevServerTest {
 protected:
  // The base SetUp must come first, since it starts the server and creates the client that sign_up
  // uses. The mailbox is filled while the server already runs, but before any test connects to it.
  // The dates deliberately disagree with the file names: 1.eml is from 3 March, 2.eml from 2 March
  // and 3.eml from 4 March, so a listing by name cannot pass for one by date.
  void SetUp() override {
    DevServerTest::SetUp();
    token = client().sign_up("me@example.com").first;
    const fs::path box = state_.path() / "mailbox";
    fs::create_directories(box / "Inbox");
    fs::create_directories(box / "Archive");
    write(box / "Inbox" / "1.eml", kWithAttachment);
    write(box / "Inbox" / "2.eml", plain_message("Older", "Mon, 02 Mar 2026 09:00:00 +0000"));
    write(box / "Inbox" / "3.eml", plain_message("Newest", "Wed, 04 Mar 2026 08:00:00 +0000"));
    // Lies beside the messages without being one; the folder's total_count must stay at 3.
    write(box / "Inbox" / "junk.txt", "");
  }

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the next request can read it. Binary mode keeps the CRLF line ends and bytes such
  // as 0xE9 exactly as given.
  static void write(const fs::path& file, std::string_view bytes) { std::ofstream(file, std::ios::binary) << bytes; }

  // Asks for the connect address as the signed-in user. This only begins a connection; the account
  // appears once the returned address is visited.
  std::string start_oauth(const std::string& provider = "gmail") {
    const Reply r = client().call("POST", "/api/mail/oauth/" + provider + "/start", "{}", token);
    EXPECT_EQ(r.status, 200) << r.body;
    auto parsed = api::parse_oauth_start_response(r.body);
    EXPECT_TRUE(parsed.has_value()) << r.body;
    return parsed ? parsed->auth_url : "";
  }
  // Visits the address as a browser would (no bearer token).
  Reply visit(const std::string& url) {
    // rfind with position 0 can match only at the very start, so this is a prefix test. The next
    // line depends on it: it cuts the base address off because call() puts it in front again.
    EXPECT_EQ(url.rfind(server().base_url(), 0), 0u) << url;
    return client().call("GET", url.substr(server().base_url().size()));
  }
  // The ASSERT leaves only this helper, not the test that called it, so after a failed connect the
  // test still runs on into its own checks.
  void connect() { ASSERT_EQ(visit(start_oauth()).status, 200); }

  // Pulls as "device-2" everything past the cursor, moves the cursor and keeps the operations the
  // server itself made. If the answer cannot be parsed, the cursor stays where it was and the list
  // is empty.
  std::vector<SyncOperation> server_ops() {
    const Reply r = client().call("POST", "/api/sync/pull",
                                  calyra_sync::to_json(calyra_sync::PullRequest{"device-2", after, "1.0.10", "linux", {}}),
                                  token);
    EXPECT_EQ(r.status, 200) << r.body;
    auto parsed = calyra_sync::parse_pull_response(r.body);
    EXPECT_TRUE(parsed.has_value()) << r.body;
    if (!parsed) return {};
    // The cursor passes all pulled operations, including those dropped by the filter below. The
    // five draft operations that "device-1" pushes in the last test are skipped this way and do
    // not come back in a later pull.
    after = parsed->latest_seq;
    std::vector<SyncOperation> ops;
    for (auto& op : parsed->operations) {
      if (op.device_id == "server") ops.push_back(std::move(op));
    }
    return ops;
  }
  // Returns pointers into ops, in the same order, so the vector must be held in a variable for as
  // long as the result is used. Passing server_ops() directly would leave the pointers dangling
  // after the statement.
  static std::vector<const SyncOperation*> of(const std::vector<SyncOperation>& ops, EntityType type) {
    std::vector<const SyncOperation*> out;
    for (const auto& op : ops) {
      if (op.entity_type == type) out.push_back(&op);
    }
    return out;
  }

  // Connects and reads back the account, the inbox and its messages' uuids.
  void connect_and_learn() {
    // This must be the test's first pull: with the cursor past the connect operations there would
    // be no account operation left, and at(0) would throw.
    connect();
    const auto ops = server_ops();
    account = of(ops, EntityType::EmailAccount).at(0)->entity_uuid;
    for (const auto* f : of(ops, EntityType::EmailFolder)) folders[f->value->at("name")] = f->entity_uuid;
    // Messages are keyed by subject, so each seeded message needs a subject of its own or a later
    // one replaces an earlier one.
    for (const auto* m : of(ops, EntityType::EmailMessage)) {
      messages[m->value->at("subject")] = {m->entity_uuid, m->value->at("provider_message_id")};
    }
    // With several attachments the last one wins; the standard mailbox has just one.
    for (const auto* a : of(ops, EntityType::EmailAttachment)) attachment = a->entity_uuid;
  }
  Json get(const std::string& path, int status = 200) {
    const Reply r = client().call("GET", path, std::nullopt, token);
    EXPECT_EQ(r.status, status) << path << " " << r.body;
    // Parsing without exceptions turns a body that is not JSON into a discarded value, so error
    // answers can go through here for their status alone.
    return Json::parse(r.body, nullptr, false);
  }
  // Takes the body as raw text and returns the status unchecked, so that tests can send incomplete
  // or unknown actions and compare the refusal.
  int act(const std::string& provider_id, const std::string& body) {
    return client()
        .call("POST", "/api/mail/accounts/" + account + "/messages/" + provider_id + "/action", body, token)
        .status;
  }

  std::string token;
  // Sequence number of the last pull; 0 asks for the log from its beginning.
  std::int64_t after = 0;
  std::string account, attachment;
  // Tests read these maps with operator[], which inserts an empty string for a missing name. A
  // misspelt folder or subject therefore shows up as a request with an empty id in its path, not
  // as a lookup error.
  std::map<std::string, std::string> folders;
  std::map<std::string, std::pair<std::string, std::string>> messages;  // subject -> uuid, provider id
};

TEST_F(MailTest, StatusAndOAuthStart) {
  const Json status = get("/api/mail/status");
  EXPECT_EQ(status, Json::parse(R"({"enabled":true,"providers":["gmail","outlook"]})"));
  EXPECT_EQ(client().call("POST", "/api/mail/oauth/yahoo/start", "{}", token).status, 400);
  // Starting needs the session, while visiting the returned address does not: the address alone
  // has to tell the server whose connection it completes.
  EXPECT_EQ(client().call("POST", "/api/mail/oauth/gmail/start", "{}").status, 401);
  const std::string url = start_oauth();
  EXPECT_TRUE(server_ops().empty()) << "nothing is connected before the visit";
  EXPECT_EQ(visit(url).status, 200);
  EXPECT_EQ(visit(url).status, 400) << "a connect link works once";
  EXPECT_EQ(client().call("GET", "/api/mail/oauth/callback?state=forged").status, 400);
}

TEST_F(MailTest, ConnectingAnnouncesTheMailboxAsServerOperations) {
  connect();
  const auto ops = server_ops();
  const auto accounts = of(ops, EntityType::EmailAccount);
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0]->value->at("provider"), "gmail");
  EXPECT_EQ(accounts[0]->value->at("email_address"), "me@example.com");
  const auto folder_ops = of(ops, EntityType::EmailFolder);
  ASSERT_EQ(folder_ops.size(), 2u);
  // The folders come as Archive, then Inbox, which is why the inbox is at index 1.
  EXPECT_EQ(folder_ops[1]->value->at("name"), "Inbox");
  EXPECT_EQ(folder_ops[1]->value->at("kind"), "inbox");
  EXPECT_EQ(folder_ops[1]->value->at("total_count"), 3) << "the file that is not a message is left out";
  const auto message_ops = of(ops, EntityType::EmailMessage);
  ASSERT_EQ(message_ops.size(), 3u);
  // The first message operation is 1.eml although 3.eml is newer. The announcement is not in the
  // newest-first order of the folder listing.
  const Json& first = *message_ops[0]->value;
  EXPECT_EQ(first.at("subject"), "Quarterly report");
  EXPECT_EQ(first.at("from_name"), "Ann Example");
  EXPECT_EQ(first.at("from_addr"), "ann@example.com");
  EXPECT_EQ(first.at("sent_at"), "2026-03-03 10:00:00");
  // In an operation the address list is a string that contains JSON, not a JSON array. The
  // endpoint for one message returns a real array for the same data, as OneMessageReadsTheFile
  // checks.
  EXPECT_EQ(first.at("to_addrs"), R"(["Bob <bob@example.com>"])");
  EXPECT_EQ(first.at("has_attachments"), true);
  EXPECT_EQ(first.at("body_status"), "available");
  const auto atts = of(ops, EntityType::EmailAttachment);
  ASSERT_EQ(atts.size(), 1u);
  EXPECT_EQ(atts[0]->value->at("filename"), "q1.csv");
  // This is the size after decoding; the base64 text in the file is 12 characters long.
  EXPECT_EQ(atts[0]->value->at("size_bytes"), 8);

  // A reconnect repairs the account and adds nothing.
  ASSERT_EQ(visit(start_oauth()).status, 200);
  // The cursor already stands past the first connect, so any folder or message announced a second
  // time would be counted here.
  const auto again = server_ops();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].field, "status");
}

TEST_F(MailTest, FolderListingPagesNewestFirst) {
  connect_and_learn();
  const std::string base = "/api/mail/accounts/" + account + "/folders/" + folders["Inbox"] + "/messages";
  // An empty pageToken means the first page, the same as leaving it out.
  const Json first = get(base + "?pageToken=&limit=2");
  ASSERT_EQ(first["messages"].size(), 2u);
  EXPECT_EQ(first["messages"][0]["subject"], "Newest");
  EXPECT_EQ(first["messages"][1]["subject"], "Quarterly report");
  EXPECT_EQ(first["messages"][1]["hasAttachments"], true);
  EXPECT_EQ(first["messages"][1]["snippet"], "Numbers are up.");
  // The listing names its keys in camel case, while the operations for the same messages use snake
  // case such as from_name and sent_at.
  for (const char* key : {"providerMessageId", "fromName", "fromAddr", "sentAt", "isRead", "isStarred"}) {
    EXPECT_TRUE(first["messages"][0].contains(key)) << key;
  }
  // The token is a JSON string when more messages follow and null on the last page;
  // get<std::string>() would throw on null.
  const Json second = get(base + "?pageToken=" + first["nextPageToken"].get<std::string>() + "&limit=2");
  ASSERT_EQ(second["messages"].size(), 1u);
  EXPECT_EQ(second["messages"][0]["subject"], "Older");
  EXPECT_TRUE(second["nextPageToken"].is_null());
  EXPECT_EQ(get(base)["messages"].size(), 3u);
  // Counts near the top of the range do not wrap around to an earlier page.
  const Json rest = get(base + "?pageToken=1&limit=18446744073709551615");
  // Token 1 skips one of the three messages, which leaves two. The limit is 2^64 - 1, so adding it
  // to the start of 1 in 64 bits would give 0 and an end that lies before the start.
  EXPECT_EQ(rest["messages"].size(), 2u);
  EXPECT_TRUE(rest["nextPageToken"].is_null());
  const Json past = get(base + "?pageToken=18446744073709551615&limit=2");
  // Here the start itself is 2^64 - 1, and adding the limit of 2 would wrap to 1. A start past the
  // end has to give an empty last page, not an error.
  EXPECT_TRUE(past["messages"].empty());
  EXPECT_TRUE(past["nextPageToken"].is_null());
  get(base + "?pageToken=abc", 400);
  get("/api/mail/accounts/" + account + "/folders/nope/messages", 404);
  get("/api/mail/accounts/nope/folders/" + folders["Inbox"] + "/messages", 404);
}

TEST_F(MailTest, OneMessageReadsTheFile) {
  connect_and_learn();
  // Both names refer into the map. They stay valid when messages["Older"] is used below, because
  // std::map does not move its elements. The endpoint takes the provider id; the uuid of the same
  // message is answered with 404.
  const auto& [uuid, provider_id] = messages["Quarterly report"];
  const Json m = get("/api/mail/accounts/" + account + "/messages/" + provider_id);
  EXPECT_EQ(m["providerMessageId"], provider_id);
  EXPECT_EQ(m["subject"], "Quarterly report");
  EXPECT_EQ(m["toAddrs"], Json::parse(R"(["Bob <bob@example.com>"])"));
  EXPECT_EQ(m["ccAddrs"], Json::parse(R"(["carol@example.com"])"));
  EXPECT_EQ(trimmed(m["bodyText"]), "Numbers are up.");
  EXPECT_EQ(trimmed(m["bodyHtml"]), "<p>Numbers are <b>up</b>.</p>");
  ASSERT_EQ(m["attachments"].size(), 1u);
  EXPECT_EQ(m["attachments"][0]["filename"], "q1.csv");
  EXPECT_EQ(m["attachments"][0]["sizeBytes"], 8);
  EXPECT_TRUE(get("/api/mail/accounts/" + account + "/messages/" + messages["Older"].second)["bodyHtml"].is_null());
  // Ids are looked up, never opened as files.
  get("/api/mail/accounts/" + account + "/messages/..%2FInbox%2F1.eml", 404);
  get("/api/mail/accounts/" + account + "/messages/" + uuid, 404);
}

// An old 8-bit message names no charset, and an attachment's name claims a
// charset nobody knows: their bytes that are not UTF-8 read as U+FFFD, and
// the mailbox still connects.
TEST_F(MailTest, TextOutsideUtf8ReadsWithReplacementCharacters) {
  // Written before connecting so that it is part of the first announcement. Its date of 5 March
  // makes it the newest message, which is why the listing below finds it at index 0.
  write(state_.path() / "mailbox" / "Inbox" / "4.eml",
        "From: eve@example.com\r\nSubject: Latin\r\nDate: Thu, 05 Mar 2026 08:00:00 +0000\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\ncaf\xE9\r\n"
        "--b\r\nContent-Type: application/octet-stream\r\n"
        "Content-Disposition: attachment; filename*=x-unknown''caf%E9.txt\r\n\r\nzz\r\n--b--\r\n");
  connect_and_learn();
  // Has to stop the test here, since reading a missing subject with operator[] would add an empty
  // entry and hide the cause.
  ASSERT_TRUE(messages.contains("Latin"));
  const Json m = get("/api/mail/accounts/" + account + "/messages/" + messages["Latin"].second);
  // The single byte E9 becomes the three bytes EF BF BD, the UTF-8 form of U+FFFD, and the letters
  // before it are kept.
  EXPECT_EQ(trimmed(m["bodyText"]), "caf\xEF\xBF\xBD");
  ASSERT_EQ(m["attachments"].size(), 1u);
  // The name is given in the extended form charset''value, where %E9 stands for one byte. That
  // byte is replaced after decoding, and the ".txt" behind it survives.
  EXPECT_EQ(m["attachments"][0]["filename"], "caf\xEF\xBF\xBD.txt");
  const Json page = get("/api/mail/accounts/" + account + "/folders/" + folders["Inbox"] + "/messages");
  EXPECT_EQ(page["messages"][0]["snippet"], "caf\xEF\xBF\xBD");
}

// File names are bytes: a folder and a message file named in Latin-1 cannot
// be named in the mail state, so they stay out of the account, and the rest
// of the mailbox still connects and lists.
TEST_F(MailTest, NamesOutsideUtf8AreLeftOut) {
  const fs::path box = state_.path() / "mailbox";
  fs::create_directories(box / "Caf\xE9");
  write(box / "Caf\xE9" / "1.eml", plain_message("In a Latin-1 folder", "Thu, 05 Mar 2026 08:00:00 +0000"));
  write(box / "Inbox" / "caf\xE9.eml", plain_message("In a Latin-1 file", "Thu, 05 Mar 2026 09:00:00 +0000"));
  connect_and_learn();
  // Just Archive and Inbox; the third directory on disk is not announced.
  EXPECT_EQ(folders.size(), 2u);
  EXPECT_TRUE(folders.contains("Inbox"));
  EXPECT_TRUE(messages.contains("Newest"));
  EXPECT_FALSE(messages.contains("In a Latin-1 folder"));
  EXPECT_FALSE(messages.contains("In a Latin-1 file"));
  const Json page = get("/api/mail/accounts/" + account + "/folders/" + folders["Inbox"] + "/messages");
  // The Inbox directory now contains five files: three listed messages, junk.txt and the one with
  // the Latin-1 name. That last one is dated newest, so it would head this page if it were let in.
  EXPECT_EQ(page["messages"].size(), 3u);
}

TEST_F(MailTest, ActionsTravelAsServerOperations) {
  connect_and_learn();
  const auto& [uuid, provider_id] = messages["Older"];
  EXPECT_EQ(act(provider_id, R"({"kind":"mark_read","targetFolderUuid":null})"), 200);
  EXPECT_EQ(act(provider_id, R"({"kind":"star","targetFolderUuid":null})"), 200);
  EXPECT_EQ(act(provider_id, R"({"kind":"move","targetFolderUuid":")" + folders["Archive"] + R"("})"), 200);
  // A move needs a target folder, unlike the other kinds, for which null is accepted.
  EXPECT_EQ(act(provider_id, R"({"kind":"move","targetFolderUuid":null})"), 400);
  EXPECT_EQ(act(provider_id, R"({"kind":"explode","targetFolderUuid":null})"), 400);
  EXPECT_EQ(act(provider_id, R"({"targetFolderUuid":null})"), 400);
  EXPECT_EQ(act("nope", R"({"kind":"star","targetFolderUuid":null})"), 404);
  auto ops = server_ops();
  // Seven requests were sent and three accepted. The four refused ones must leave no trace in the
  // log.
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0].entity_uuid, uuid);
  EXPECT_EQ(ops[0].field, "is_read");
  EXPECT_EQ(ops[1].field, "is_starred");
  EXPECT_EQ(ops[2].field, "folder_uuid");
  EXPECT_EQ(*ops[2].value, folders["Archive"]);
  // Lists the target folder to show that the move took effect on the server too, and that the read
  // and starred flags set before it went along.
  const Json archive = get("/api/mail/accounts/" + account + "/folders/" + folders["Archive"] + "/messages");
  ASSERT_EQ(archive["messages"].size(), 1u);
  EXPECT_EQ(archive["messages"][0]["isRead"], true);
  EXPECT_EQ(archive["messages"][0]["isStarred"], true);

  EXPECT_EQ(act(provider_id, R"({"kind":"trash","targetFolderUuid":null})"), 200);
  ops = server_ops();
  // Trashing is announced as a deletion, not as a move to another folder, and the message can no
  // longer be fetched afterwards.
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].operation, OpKind::Delete);
  get("/api/mail/accounts/" + account + "/messages/" + provider_id, 404);

  EXPECT_EQ(client().call("DELETE", "/api/mail/accounts/" + account, std::nullopt, token).status, 200);
  ops = server_ops();
  // One deletion for the account stands for everything in it: no separate operations follow for
  // its folders, messages or attachments.
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].entity_type, EntityType::EmailAccount);
  EXPECT_EQ(ops[0].operation, OpKind::Delete);
  EXPECT_EQ(client().call("DELETE", "/api/mail/accounts/" + account, std::nullopt, token).status, 404);
}

TEST_F(MailTest, TokensOpenTheBodyAndTheAttachment) {
  connect_and_learn();
  const std::string uuid = messages["Quarterly report"].first;
  // Issuing a token takes the session; the address built from it is then opened without one, so
  // the token in the query is the whole permission.
  const Reply r = client().call("POST", "/api/mail/messages/" + uuid + "/body_token", "{}", token);
  ASSERT_EQ(r.status, 200) << r.body;
  auto body_token = api::parse_mail_token_response(r.body);
  ASSERT_TRUE(body_token.has_value()) << r.body;
  const std::string body_path = "/api/mail/messages/" + uuid + "/body?ct=" + body_token->token;
  Reply page = client().call("GET", body_path);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(trimmed(page.body), "<p>Numbers are <b>up</b>.</p>");
  // Opened on the origin that holds the session: no script of it may run there.
  ASSERT_NE(page.raw.header("Content-Security-Policy"), nullptr);
  EXPECT_EQ(*page.raw.header("Content-Security-Policy"), "sandbox");
  ASSERT_NE(page.raw.header("X-Content-Type-Options"), nullptr);
  EXPECT_EQ(*page.raw.header("X-Content-Type-Options"), "nosniff");
  // Unlike the connect address, a body token is not used up by its first request.
  EXPECT_EQ(client().call("GET", body_path + "&images=1").status, 200) << "a frame may load twice";
  EXPECT_EQ(client().call("GET", "/api/mail/messages/" + uuid + "/body?ct=forged").status, 403);
  const std::string other = messages["Older"].first;
  // A token is bound to its message: a genuine one for the report does not open "Older".
  EXPECT_EQ(client().call("GET", "/api/mail/messages/" + other + "/body?ct=" + body_token->token).status, 403);

  // A text-only body is shown escaped.
  auto other_token = api::parse_mail_token_response(
      client().call("POST", "/api/mail/messages/" + other + "/body_token", "{}", token).body);
  ASSERT_TRUE(other_token.has_value());
  page = client().call("GET", "/api/mail/messages/" + other + "/body?ct=" + other_token->token);
  EXPECT_NE(page.body.find("Hello &lt;there&gt; &amp; welcome."), std::string::npos) << page.body;

  const std::string att_base = "/api/mail/messages/" + uuid + "/attachments/" + attachment;
  auto att_token = api::parse_mail_token_response(client().call("POST", att_base + "/token", "{}", token).body);
  ASSERT_TRUE(att_token.has_value());
  const Reply file = client().call("GET", att_base + "?ct=" + att_token->token);
  EXPECT_EQ(file.status, 200);
  // The download is the decoded file, not the base64 text from the message.
  EXPECT_EQ(file.body, "a,b\n1,2\n");
  ASSERT_NE(file.raw.header("Content-Disposition"), nullptr);
  EXPECT_TRUE(file.raw.header("Content-Disposition")->starts_with("attachment; filename=\""))
      << *file.raw.header("Content-Disposition");
  ASSERT_NE(file.raw.header("X-Content-Type-Options"), nullptr);
  // The token is bound to its purpose as well, so a body token does not open an attachment of the
  // same message.
  EXPECT_EQ(client().call("GET", att_base + "?ct=" + body_token->token).status, 403);

  EXPECT_EQ(client().call("POST", "/api/mail/messages/nope/body_token", "{}", token).status, 404);
  EXPECT_EQ(client().call("POST", "/api/mail/messages/" + uuid + "/attachments/nope/token", "{}", token).status, 404);
  EXPECT_EQ(client().call("POST", "/api/mail/messages/" + uuid + "/body_token", "{}").status, 401);
}

// Builds an operation as "device-1" would push it, which server_ops() later leaves out. All of
// them carry the same time, so the sequence a test means is the order of its list.
SyncOperation draft_op(const std::string& uuid, OpKind kind, std::optional<std::string> field, Json value) {
  return SyncOperation{std::nullopt, "device-1", EntityType::EmailDraft, uuid, kind, std::move(field),
                       std::move(value), "2026-03-05 10:00:00.000"};
}

TEST_F(MailTest, QueuedDraftsAreSentIntoTheMailbox) {
  connect_and_learn();
  const Json queued = {{"send_error", nullptr}, {"status", "queued"}};
  // The content update changes the subject from "Draft" to "Lunch?" before d1 is queued, so the
  // sent message must show the later text. d2 names an account that does not exist. The braces
  // become JSON objects because each inner pair starts with a string.
  const std::vector<SyncOperation> ops = {
      draft_op("d1", OpKind::Create, std::nullopt,
               {{"account_uuid", account}, {"to_addrs", R"(["Bob <bob@example.com>"])"}, {"cc_addrs", "[]"},
                {"bcc_addrs", "[]"}, {"subject", "Draft"}, {"body_text", "first"}, {"body_html", ""},
                {"status", "draft"}}),
      draft_op("d1", OpKind::Update, "content",
               {{"to_addrs", R"(["Bob <bob@example.com>"])"}, {"cc_addrs", "[]"}, {"bcc_addrs", "[]"},
                {"subject", "Lunch?"}, {"body_text", "Noon at the usual place."}, {"body_html", ""}}),
      draft_op("d1", OpKind::Update, "send_state", queued),
      draft_op("d2", OpKind::Create, std::nullopt, {{"account_uuid", "gone"}, {"status", "draft"}}),
      draft_op("d2", OpKind::Update, "send_state", queued),
  };
  const Reply r =
      client().call("POST", "/api/sync/push", calyra_sync::to_json(calyra_sync::PushRequest{"device-1", ops}), token);
  ASSERT_EQ(r.status, 200) << r.body;

  // Pulled straight after the push without waiting, so the outcome of both sends must be in the
  // log by the time the push is answered.
  const auto sent = server_ops();
  std::vector<std::string> states;
  for (const auto* op : of(sent, EntityType::EmailDraft)) {
    states.push_back(op->entity_uuid + ":" + op->value->at("status").get<std::string>());
  }
  // d2 goes straight to failed with no sending state before it. The extra parentheses keep the
  // macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(states, (std::vector<std::string>{"d1:sending", "d1:sent", "d2:failed"}));
  const auto folder = of(sent, EntityType::EmailFolder);
  ASSERT_EQ(folder.size(), 1u) << "the account had no sent folder";
  const auto message = of(sent, EntityType::EmailMessage);
  ASSERT_EQ(message.size(), 1u);
  EXPECT_EQ(message[0]->value->at("subject"), "Lunch?");
  EXPECT_EQ(message[0]->value->at("folder_uuid"), folder[0]->entity_uuid);
  EXPECT_EQ(message[0]->value->at("to_addrs"), R"(["Bob <bob@example.com>"])");

  int files = 0;
  for (const auto& entry : fs::directory_iterator(state_.path() / "mailbox" / "Sent")) {
    ++files;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Noon at the usual place."), std::string::npos) << text;
  }
  // The failed draft leaves no file behind.
  EXPECT_EQ(files, 1);
  const Json m = get("/api/mail/accounts/" + account + "/messages/" +
                     message[0]->value->at("provider_message_id").get<std::string>());
  // The draft names no sender; the address comes from the account it is sent through.
  EXPECT_EQ(m["fromAddr"], "me@example.com");
  EXPECT_EQ(trimmed(m["bodyText"]), "Noon at the usual place.");

  // Both sends are jobs of the admin console's mail queue.
  server().switches().set_admin("me@example.com", true);
  // The queue is read with the ordinary user token, so the admin switch has to be set first.
  const Json queue = get("/api/admin/mail-queue");
  EXPECT_EQ(queue["counts"], (Json{{"done", 1}, {"failed", 1}}));
  ASSERT_EQ(queue["recent"].size(), 2u);
  // The newest job comes first: d2 was queued after d1 and stands at index 0.
  EXPECT_EQ(queue["recent"][0]["kind"], "send_draft");
  EXPECT_EQ(queue["recent"][0]["status"], "failed");
  EXPECT_EQ(queue["recent"][0]["last_error"], "no such mail account");
  EXPECT_EQ(queue["recent"][0]["account_uuid"], "gone");
  EXPECT_EQ(queue["recent"][1]["status"], "done");
  EXPECT_EQ(queue["recent"][1]["account_uuid"], account);
  EXPECT_EQ(queue["recent"][1]["email"], "me@example.com");
  EXPECT_EQ(queue["recent"][1]["attempts"], 1);
}

}  // namespace
}  // namespace devserver::testing
