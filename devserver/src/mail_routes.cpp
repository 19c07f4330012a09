// The mail service over a local mailbox: a folder of folders (one per mail
// folder) holding message files, read with GMime. Connecting an account
// (the visit of the address that OAuth start answers) takes the mailbox as
// it is then: each folder and message gets an id of the server's making,
// kept in the user's mail state, and reaches the client as operations of
// device "server". Requests name folders, messages and attachments by those
// ids only; no request text becomes a file name.
//
// The user's mail state (one JSON document in the state database):
//   {"accounts":[{"uuid","provider","address",
//     "folders":[{"uuid","name","dir","kind"}],
//     "messages":[{"uuid","provider_id","folder","file","read","starred",
//                  "subject","from_name","from_addr","sent_at","snippet",
//                  "attachments":[uuid…]}]}]}
// "dir" and "file" are the mailbox's own names, as found by the scan.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "bodies.h"
#include "calyra_core/text.h"
#include "calyra_core/uuid.h"
#include "mail_file.h"
#include "service.h"

namespace devserver {
namespace {

namespace fs = std::filesystem;
namespace json = calyra_core::json;
using calyra_sync::EntityType;
using calyra_sync::OpKind;
using calyra_sync::SyncOperation;
using Json = nlohmann::json;

// Lifetime passed to ticket_answer for both kinds of content link, message bodies and attachments.
constexpr std::int64_t kTokenSeconds = 300;
// Used when a listing request has no "limit". A larger limit from the client is accepted as it is;
// the page then simply ends with the folder.
constexpr int kDefaultPageSize = 50;
// The provider names that oauth_start accepts. Each also serves as the key by which
// connect_account finds an earlier account, so a renamed entry would no longer match accounts
// already in the state.
constexpr std::string_view kProviders[] = {"gmail", "outlook"};

// ---- the mailbox and the user's state

fs::path mailbox_dir(Service& s) {
  // Every file access goes through this root, because the state keeps paths relative to it.
  // Without a configured directory it is "mailbox" below the state directory.
  return s.options().mailbox_dir.empty() ? s.options().state_dir / "mailbox" : s.options().mailbox_dir;
}

// Maps a directory name to a kind by exact match, ignoring ASCII case: "INBOX" gives "inbox",
// while "Sent Items" gives "user". The name is taken by value because it is lowercased in place
// and returned as the kind.
std::string folder_kind(std::string name) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char can hold for bytes of a UTF-8 name.
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (std::string_view kind : {"inbox", "sent", "drafts", "trash", "spam", "archive"}) {
    if (name == kind) return name;
  }
  return "user";
}

// The start of the text body on one line: runs of white space become one
// space, cut at 120 bytes without splitting a UTF-8 character.
std::string snippet_of(const MailFile& mail) {
  std::string text;
  for (char c : mail.body_text) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    // Dropping a space when the text is empty or already ends in one removes leading white space
    // and collapses runs, so "Hi", two line breaks and "Bob" become "Hi Bob".
    if (space && (text.empty() || text.back() == ' ')) continue;
    text += space ? ' ' : c;
  }
  if (text.size() > 120) {
    // text[120] is the first byte to be dropped. If it is a continuation byte, a character
    // straddles the cut, so the cut moves back to that character's lead byte and the whole
    // character goes. A three-byte character at 119 to 121 gives a cut of 119.
    std::size_t cut = 120;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Gives callers a state that is always an object with an "accounts" member. The parse runs without
// exceptions: text that is empty or not JSON yields a discarded value, which is not an object and
// so becomes an empty state.
StoreResult<Json> load_state(Service& s, const std::string& user_id) {
  LET(text, s.store().mail_state(user_id));
  Json state = Json::parse(text, nullptr, false);
  if (!state.is_object()) state = Json::object();
  if (!state.contains("accounts")) state["accounts"] = Json::array();
  return state;
}

// Replaces the user's whole document, so callers must pass the complete state from load_state with
// their change made in it, not just the changed part.
StoreResult<void> save_state(Service& s, const std::string& user_id, const Json& state) {
  return s.store().put_mail_state(user_id, state.dump());
}

// Linear search for the first item whose string member equals the value; null when there is none.
// The pointer leads into the list itself, so callers can edit through it, but it must not be used
// after the list grows or loses an item.
Json* find_by(Json& list, const char* key, const std::string& value) {
  for (Json& item : list) {
    if (item.value(key, "") == value) return &item;
  }
  return nullptr;
}

// The value is wrapped as JSON so that it compares with the elements, which are JSON strings.
bool find_in(const Json& list, const std::string& value) {
  return std::ranges::find(list, Json(value)) != list.end();
}

Answer no_account() { return error_answer(404, "no such mail account"); }
Answer no_message() { return error_answer(404, "no such message"); }

// All operations made in this file are built here, which is what gives each of them the server's
// device name. A create or delete of a whole entity passes no field; an update names the field it
// changes.
SyncOperation server_op(EntityType type, std::string uuid, OpKind kind, std::optional<std::string> field,
                        std::optional<Json> value) {
  return SyncOperation{std::nullopt, std::string(kServerDevice), type, std::move(uuid), kind,
                       std::move(field), std::move(value), ""};
}

// Operations carry an address list as one string that holds a JSON array, not as an array; an
// empty list is the text "[]". address_texts reads the same form back from a draft.
std::string address_list(const std::vector<std::string>& list) { return Json(list).dump(); }

// The message's summary for the state and its create operation.
Json message_entry(const std::string& folder_uuid, const std::string& file, const MailFile& mail) {
  // One fresh id per attachment, in the file's order. The position is the only link between an id
  // and its content, and attachment() depends on it, so this list must not be sorted or shortened.
  Json atts = Json::array();
  for (std::size_t i = 0; i < mail.attachments.size(); ++i) atts.push_back(calyra_core::new_uuid());
  // A message has two ids: routes below an account look it up by "provider_id", while the token
  // and content routes use "uuid". Messages start as unread; send_draft changes that for its own.
  return {{"uuid", calyra_core::new_uuid()}, {"provider_id", calyra_core::new_uuid()},
          {"folder", folder_uuid}, {"file", file}, {"read", false}, {"starred", false},
          {"subject", mail.subject}, {"from_name", mail.from.name}, {"from_addr", mail.from.addr},
          {"sent_at", mail.sent_at}, {"snippet", snippet_of(mail)}, {"attachments", atts}};
}

// Appends the create of a message and then of its attachments, so that each attachment names a
// message announced before it. The entry must come from message_entry for the same mail, since its
// attachment ids are read by index. The size is that of the whole file.
void announce_message(std::vector<SyncOperation>& ops, const std::string& account_uuid, const Json& entry,
                      const MailFile& mail, std::size_t size) {
  const std::string uuid = entry["uuid"];
  // The thread id repeats the message id, so each message is a thread of its own.
  ops.push_back(server_op(EntityType::EmailMessage, uuid, OpKind::Create, std::nullopt,
                          Json{{"account_uuid", account_uuid}, {"folder_uuid", entry["folder"]},
                               {"provider_message_id", entry["provider_id"]}, {"provider_thread_id", entry["provider_id"]},
                               {"subject", mail.subject}, {"from_name", mail.from.name}, {"from_addr", mail.from.addr},
                               {"to_addrs", address_list(mail.to)}, {"cc_addrs", address_list(mail.cc)},
                               {"sent_at", mail.sent_at}, {"snippet", entry["snippet"]}, {"is_read", entry["read"]},
                               {"is_starred", entry["starred"]}, {"has_attachments", !mail.attachments.empty()},
                               {"body_status", "available"}, {"body_size_bytes", size}}));
  for (std::size_t i = 0; i < mail.attachments.size(); ++i) {
    const MailAttachment& att = mail.attachments[i];
    // The provider's attachment id is the index as text, "0" for the first, the same value that
    // one_message answers.
    ops.push_back(server_op(EntityType::EmailAttachment, entry["attachments"][i], OpKind::Create, std::nullopt,
                            Json{{"message_uuid", uuid}, {"provider_attachment_id", std::to_string(i)},
                                 {"filename", att.filename}, {"mime", att.mime}, {"size_bytes", att.bytes.size()}}));
  }
}

// Whether the state can name the folder or file: it is JSON, which holds
// UTF-8 text only, and the name must open the same file again later, so a
// name in another encoding (file names are bytes) cannot be made to fit.
bool nameable(const fs::path& path) {
  // A name that utf8_lossy returns unchanged is valid UTF-8 and can be stored; any replaced byte
  // makes the two differ.
  const std::string name = path.filename().native();
  return calyra_core::utf8_lossy(name) == name;
}

// A new account over the mailbox as it is now; folders and files that the
// state cannot name are left out of it.
StoreResult<void> connect_account(Service& s, const std::string& user_id, const std::string& provider) {
  LET(user, s.store().user_by_id(user_id));
  // A user that no longer exists ends the call without an error and without a write.
  if (!user) return {};
  LET(state, load_state(s, user_id));
  std::vector<SyncOperation> ops;
  // A user has at most one account per provider, so the provider name is enough to recognise a
  // reconnect.
  if (Json* existing = find_by(state["accounts"], "provider", provider)) {
    // A reconnect repairs the account; its folders and messages stay.
    ops.push_back(server_op(EntityType::EmailAccount, (*existing)["uuid"], OpKind::Update, "status", Json("connected")));
    // Only the status operation is recorded. The mailbox is not scanned again, so files added
    // since the first connect do not appear.
    TRY(s.record_server_ops(user_id, std::move(ops)));
    return {};
  }
  const fs::path root = mailbox_dir(s);
  std::error_code ec;
  // Only a missing mailbox is given its two starting folders; an existing one is left as it is,
  // even without a sent folder, which sent_folder adds at the first send.
  if (!fs::exists(root, ec)) {
    fs::create_directories(root / "Inbox", ec);
    fs::create_directories(root / "Sent", ec);
  }
  const std::string account_uuid = calyra_core::new_uuid();
  Json account = {{"uuid", account_uuid}, {"provider", provider}, {"address", user->email},
                  {"folders", Json::array()}, {"messages", Json::array()}};
  // The account comes first in the list, then each folder followed by its messages, so every
  // create refers to a parent announced before it. The position is the number of accounts before
  // this one is added, 0 for the first.
  ops.push_back(server_op(EntityType::EmailAccount, account_uuid, OpKind::Create, std::nullopt,
                          Json{{"provider", provider}, {"email_address", user->email}, {"display_name", user->email},
                               {"status", "connected"}, {"position", state["accounts"].size()}}));
  std::vector<fs::path> dirs;
  // With the error code, a directory that cannot be opened gives an empty loop instead of an
  // exception, and the account is made without folders.
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (entry.is_directory() && nameable(entry.path())) dirs.push_back(entry.path());
  }
  // Directory iteration has no defined order. Sorting makes the positions repeatable: Archive,
  // Inbox and Sent get 0, 1 and 2.
  std::ranges::sort(dirs);
  for (std::size_t position = 0; position < dirs.size(); ++position) {
    const std::string name = dirs[position].filename().string();
    const std::string folder_uuid = calyra_core::new_uuid();
    std::vector<fs::path> files;
    // Only files directly in the folder count; deeper directories are not entered.
    for (const auto& entry : fs::directory_iterator(dirs[position], ec)) {
      if (entry.is_regular_file() && nameable(entry.path())) files.push_back(entry.path());
    }
    std::ranges::sort(files);
    // Held apart because the folder's create must precede its messages but carries their count,
    // which is known only after the files have been read.
    std::vector<SyncOperation> message_ops;
    std::size_t total = 0;
    for (const fs::path& file : files) {
      auto mail = read_mail_file(file);
      if (!mail) continue;  // not a message: left out of the account
      // The path is stored relative to the mailbox root, such as "Inbox/1.eml"; read_message puts
      // the root back in front.
      Json entry = message_entry(folder_uuid, name + "/" + file.filename().string(), *mail);
      announce_message(message_ops, account_uuid, entry, *mail, fs::file_size(file, ec));
      account["messages"].push_back(std::move(entry));
      ++total;
    }
    account["folders"].push_back({{"uuid", folder_uuid}, {"name", name}, {"dir", name}, {"kind", folder_kind(name)}});
    // Both counts are the same because every scanned message starts unread: a folder with three
    // readable messages has 3 and 3.
    ops.push_back(server_op(EntityType::EmailFolder, folder_uuid, OpKind::Create, std::nullopt,
                            Json{{"account_uuid", account_uuid}, {"provider_folder_id", folder_uuid}, {"name", name},
                                 {"kind", folder_kind(name)}, {"offline_policy", "offline"}, {"position", position},
                                 {"unread_count", total}, {"total_count", total}}));
    std::ranges::move(message_ops, std::back_inserter(ops));
  }
  state["accounts"].push_back(std::move(account));
  // The state is saved before the operations are recorded, so that a failed save does not leave
  // the client with ids that the server cannot resolve.
  TRY(save_state(s, user_id, state));
  TRY(s.record_server_ops(user_id, std::move(ops)));
  return {};
}

// The message of a live account found by its uuid, with its account.
struct Found {
  // Both pointers lead into the state that was searched, so that state must outlive them and its
  // lists must not change meanwhile. They are set together or both null.
  Json* account = nullptr;
  Json* message = nullptr;
};

// Searches every account of the user, for routes whose address names no account. Disconnecting
// removes an account from the state, so its messages are no longer found.
Found message_by_uuid(Json& state, const std::string& uuid) {
  for (Json& account : state["accounts"]) {
    if (Json* message = find_by(account["messages"], "uuid", uuid)) return {&account, message};
  }
  return {};
}

std::expected<MailFile, Answer> read_message(Service& s, const Json& message) {
  // The state holds only a summary, so bodies and attachments are read and parsed from the file on
  // each request.
  auto mail = read_mail_file(mailbox_dir(s) / message["file"].get<std::string>());
  // The same answer covers a file that was removed and one that can no longer be parsed.
  if (!mail) return std::unexpected(error_answer(404, "the message file is gone"));
  return std::move(*mail);
}

// ---- routes

Reply status(Service&, Call&) {
  return json_answer(Json{{"enabled", true}, {"providers", {kProviders[0], kProviders[1]}}}.dump());
}

Reply oauth_start(Service& s, Call& call) {
  const std::string& provider = call.params.at(0);
  // Checked before the ticket is issued, because the ticket's subject later becomes the provider
  // of the new account.
  if (std::ranges::find(kProviders, provider) == std::end(kProviders)) {
    return std::unexpected(error_answer(400, "unknown mail provider"));
  }
  LET(token, s.issue_ticket(call.user_id, "mail_oauth", provider, 600));
  return json_answer(Json{{"auth_url", s.base_url() + "/api/mail/oauth/callback?state=" + token}}.dump());
}

// The address a browser visits to finish connecting: the ticket names the
// user and the provider.
Reply oauth_callback(Service& s, Call& call) {
  // The store is searched by the token's digest, and the kind must equal the one given when the
  // ticket was issued.
  LET(ticket, s.store().find_ticket(token_digest(call.http.get_param_value("state")), "mail_oauth", true));
  if (!ticket) return std::unexpected(error_answer(400, "this connect link is not valid or has expired"));
  // The route is public, so the call itself names no user; user and provider both come from the
  // ticket.
  TRY(connect_account(s, ticket->user_id, ticket->subject));
  return Answer(200, "<!doctype html><title>Connected</title><p>Mail account connected. You can close this window.</p>",
                "text/html; charset=utf-8");
}

Reply folder_messages(Service& s, Call& call) {
  LET(state, load_state(s, call.user_id));
  Json* account = find_by(state["accounts"], "uuid", call.params.at(0));
  if (!account) return std::unexpected(no_account());
  if (!find_by((*account)["folders"], "uuid", call.params.at(1))) {
    return std::unexpected(error_answer(404, "no such folder"));
  }
  // An empty page token is the first page; either value must be all digits.
  std::size_t offset = 0, limit = kDefaultPageSize;
  // An absent parameter keeps its default. The target is unsigned, so from_chars refuses a sign
  // and reports a number too large for it; the check of the end refuses trailing text such as
  // "12a". An empty limit is an error, unlike an empty page token.
  auto read_count = [&](const char* key, std::size_t& out) {
    const std::string text = call.http.get_param_value(key);
    if (!call.http.has_param(key) || (text.empty() && std::string_view(key) == "pageToken")) return true;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
  };
  if (!read_count("pageToken", offset) || !read_count("limit", limit)) {
    return std::unexpected(error_answer(400, "invalid pageToken or limit"));
  }
  // Pointers avoid copying the entries while sorting; they stay valid because the state is not
  // changed in this request.
  std::vector<const Json*> in_folder;
  for (const Json& m : (*account)["messages"]) {
    if (m["folder"] == call.params.at(1)) in_folder.push_back(&m);
  }
  // Newest first: the fixed date format sorts as text in order of time, and messages without a
  // date, having an empty string, come last. The sort is stable so that equal dates keep one order
  // between requests; otherwise a message could be repeated or skipped across pages.
  std::ranges::stable_sort(in_folder, [](const Json* a, const Json* b) {
    return a->at("sent_at").get<std::string>() > b->at("sent_at").get<std::string>();
  });
  // The page's end, worked out so that no offset or limit can wrap it.
  const std::size_t begin = std::min(offset, in_folder.size());
  // With 120 messages, offset 100 and limit 50, begin is 100 and end is 100 + min(50, 20) = 120.
  // An offset of 500 gives 120 for both, an empty page.
  const std::size_t end = begin + std::min(limit, in_folder.size() - begin);
  Json page = {{"messages", Json::array()}};
  for (std::size_t i = begin; i < end; ++i) {
    const Json& m = *in_folder[i];
    page["messages"].push_back({{"providerMessageId", m["provider_id"]}, {"fromName", m["from_name"]},
                                {"fromAddr", m["from_addr"]}, {"subject", m["subject"]}, {"snippet", m["snippet"]},
                                {"sentAt", m["sent_at"]}, {"isRead", m["read"]}, {"isStarred", m["starred"]},
                                {"hasAttachments", !m["attachments"].empty()}});
  }
  // The token is the index where the next page begins, "50" after a first page of 50. A limit of 0
  // gets none, since its token would lead to the same empty page again.
  if (limit > 0 && end < in_folder.size()) page["nextPageToken"] = std::to_string(end);
  else page["nextPageToken"] = nullptr;
  return json_answer(page.dump());
}

Reply one_message(Service& s, Call& call) {
  LET(state, load_state(s, call.user_id));
  Json* account = find_by(state["accounts"], "uuid", call.params.at(0));
  if (!account) return std::unexpected(no_account());
  Json* message = find_by((*account)["messages"], "provider_id", call.params.at(1));
  if (!message) return std::unexpected(no_message());
  // Subject, addresses and bodies come from the file, but the read and starred flags come from the
  // state, where message_action changes them.
  LET(mail, read_message(s, *message));
  Json attachments = Json::array();
  for (std::size_t i = 0; i < mail.attachments.size(); ++i) {
    attachments.push_back({{"providerAttachmentId", std::to_string(i)}, {"filename", mail.attachments[i].filename},
                           {"sizeBytes", mail.attachments[i].bytes.size()}});
  }
  // Tells the client that a part is absent, by null, instead of sending an empty string.
  auto text_or_null = [](const std::string& t) { return t.empty() ? Json(nullptr) : Json(t); };
  return json_answer(Json{{"providerMessageId", (*message)["provider_id"]},
                          {"providerThreadId", (*message)["provider_id"]}, {"subject", mail.subject},
                          {"fromName", mail.from.name}, {"fromAddr", mail.from.addr}, {"toAddrs", mail.to},
                          {"ccAddrs", mail.cc}, {"sentAt", mail.sent_at}, {"isRead", (*message)["read"]},
                          {"isStarred", (*message)["starred"]}, {"bodyHtml", text_or_null(mail.body_html)},
                          {"bodyText", text_or_null(mail.body_text)}, {"attachments", attachments}}
                         .dump());
}

// The order here is the order of the values from read_strings: body[0] is the kind, body[1] the
// optional target folder.
constexpr json::Field kActionFields[] = {{"kind", json::Need::Required}, {"targetFolderUuid", json::Need::Optional}};

Reply message_action(Service& s, Call& call) {
  LET(body, read_strings(call.http.body, "MessageAction", kActionFields));
  LET(state, load_state(s, call.user_id));
  Json* account = find_by(state["accounts"], "uuid", call.params.at(0));
  if (!account) return std::unexpected(no_account());
  Json& messages = (*account)["messages"];
  Json* message = find_by(messages, "provider_id", call.params.at(1));
  if (!message) return std::unexpected(no_message());
  // A copy, not a reference: the trash action erases the entry and still needs the uuid for its
  // delete operation.
  const std::string uuid = (*message)["uuid"];
  const std::string& kind = *body[0];
  std::vector<SyncOperation> ops;
  // Changes the flag in the state and queues the matching operation together, since the two use
  // different names for it, such as "read" and "is_read".
  auto set_flag = [&](const char* key, const char* field, bool on) {
    (*message)[key] = on;
    ops.push_back(server_op(EntityType::EmailMessage, uuid, OpKind::Update, field, Json(on)));
  };
  if (kind == "mark_read") set_flag("read", "is_read", true);
  else if (kind == "mark_unread") set_flag("read", "is_read", false);
  else if (kind == "star") set_flag("starred", "is_starred", true);
  else if (kind == "unstar") set_flag("starred", "is_starred", false);
  else if (kind == "move") {
    // The presence test must come first, as body[1] is dereferenced after it. Looking only in this
    // account's folders keeps a message from pointing to a folder that its account does not list.
    if (!body[1] || !find_by((*account)["folders"], "uuid", *body[1])) {
      return std::unexpected(error_answer(400, "move needs a folder of this account"));
    }
    (*message)["folder"] = *body[1];
    ops.push_back(server_op(EntityType::EmailMessage, uuid, OpKind::Update, "folder_uuid", Json(*body[1])));
  } else if (kind == "trash") {
    // Trashing removes the entry from the state and does not move it to a trash folder; the file
    // stays in the mailbox. The message pointer must not be used after this.
    messages.erase(std::ranges::find_if(messages, [&](const Json& m) { return m["uuid"] == uuid; }));
    ops.push_back(server_op(EntityType::EmailMessage, uuid, OpKind::Delete, std::nullopt, std::nullopt));
  } else {
    // Returns before the save, so an unknown action changes nothing stored.
    return std::unexpected(error_answer(400, "unknown message action"));
  }
  TRY(save_state(s, call.user_id, state));
  TRY(s.record_server_ops(call.user_id, std::move(ops)));
  return empty_object();
}

Reply disconnect(Service& s, Call& call) {
  LET(state, load_state(s, call.user_id));
  Json& accounts = state["accounts"];
  auto it = std::ranges::find_if(accounts, [&](const Json& a) { return a["uuid"] == call.params.at(0); });
  if (it == accounts.end()) return std::unexpected(no_account());
  // Drops the account with its folders and messages from the state, while the mailbox files stay.
  // A later connect scans them again and gives them new ids.
  accounts.erase(it);
  TRY(save_state(s, call.user_id, state));
  // One delete for the account is recorded, with none for its folders or messages.
  TRY(s.record_server_ops(call.user_id, {server_op(EntityType::EmailAccount, call.params.at(0), OpKind::Delete,
                                                   std::nullopt, std::nullopt)}));
  return empty_object();
}

Reply body_token(Service& s, Call& call) {
  LET(state, load_state(s, call.user_id));
  // The message must be in the caller's own state before a ticket for it is issued.
  if (!message_by_uuid(state, call.params.at(0)).message) return std::unexpected(no_message());
  return s.ticket_answer(call.user_id, "mail_body", call.params.at(0), kTokenSeconds);
}

Reply attachment_token(Service& s, Call& call) {
  LET(state, load_state(s, call.user_id));
  const Found found = message_by_uuid(state, call.params.at(0));
  if (!found.message || !find_in((*found.message)["attachments"], call.params.at(1))) {
    return std::unexpected(error_answer(404, "no such attachment"));
  }
  // The subject joins both ids with a slash; attachment() builds the same text from its address,
  // so the two must change together.
  return s.ticket_answer(call.user_id, "mail_attachment", call.params.at(0) + "/" + call.params.at(1), kTokenSeconds);
}

// The web view loads these without a bearer token: the "ct" ticket names
// the user and what it opens, and stays good until it expires (a frame may
// load twice).
StoreResult<std::optional<std::string>> ticket_user(Service& s, Call& call, const char* kind,
                                                    const std::string& subject) {
  // A store failure is passed on as an error, while a missing ticket or one for another subject
  // gives an empty result, which callers answer with 403. Comparing the subject keeps a ticket for
  // one message from opening another.
  LET(ticket, s.store().find_ticket(token_digest(call.http.get_param_value("ct")), kind, false));
  if (!ticket || ticket->subject != subject) return std::optional<std::string>();
  return std::optional<std::string>(ticket->user_id);
}

// Escapes what matters in element content, where body() puts the text. Quotes pass unchanged, so
// the result does not suit an attribute value.
std::string escape_html(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

Reply body(Service& s, Call& call) {
  // Comes before the state is loaded, because only the ticket tells whose state to load.
  LET(user_id, ticket_user(s, call, "mail_body", call.params.at(0)));
  if (!user_id) return std::unexpected(error_answer(403, "invalid or expired content token"));
  LET(state, load_state(s, *user_id));
  const Found found = message_by_uuid(state, call.params.at(0));
  if (!found.message) return std::unexpected(no_message());
  LET(mail, read_message(s, *found.message));
  // The HTML part wins when there is one. Plain text is escaped and shown preformatted, with
  // wrapping so that long lines stay readable.
  std::string html = !mail.body_html.empty() ? mail.body_html
                                             : "<pre style=\"white-space:pre-wrap\">" + escape_html(mail.body_text) + "</pre>";
  return sandboxed(Answer(200, std::move(html), "text/html; charset=utf-8"));
}

Reply attachment(Service& s, Call& call) {
  LET(user_id, ticket_user(s, call, "mail_attachment", call.params.at(0) + "/" + call.params.at(1)));
  if (!user_id) return std::unexpected(error_answer(403, "invalid or expired content token"));
  LET(state, load_state(s, *user_id));
  const Found found = message_by_uuid(state, call.params.at(0));
  if (!found.message) return std::unexpected(no_message());
  const Json& atts = (*found.message)["attachments"];
  // The id's place in the state's list is the attachment's place in the file. An id that is not in
  // the list gives the list's length.
  const auto index = static_cast<std::size_t>(std::ranges::find(atts, Json(call.params.at(1))) - atts.begin());
  LET(mail, read_message(s, *found.message));
  // Also covers a file that now holds fewer attachments than when its ids were made.
  if (index >= mail.attachments.size()) return std::unexpected(error_answer(404, "no such attachment"));
  MailAttachment& att = mail.attachments[index];
  return download(Answer(200, std::move(att.bytes), att.mime), att.filename);
}

}  // namespace

namespace {

// ---- sending queued drafts

std::vector<std::string> address_texts(const Json& draft, const char* key) {
  // The member holds a JSON array as text. A missing member counts as "[]", text that does not
  // parse gives no addresses, and items that are not strings are skipped.
  Json list = Json::parse(draft.value(key, "[]"), nullptr, false);
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const Json& item : list) {
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

// The draft as its operations leave it: the create's members with each
// later content update laid over them; none once it was deleted.
StoreResult<std::optional<Json>> current_draft(Service& s, const std::string& user_id, const std::string& uuid) {
  LET(history, s.store().entity_operations(user_id, calyra_sync::to_text(EntityType::EmailDraft), uuid));
  std::optional<Json> draft;
  for (const SyncOperation& op : history) {
    // A delete anywhere in the history ends the search, whatever follows it.
    if (op.operation == OpKind::Delete) return std::optional<Json>();
    if (!op.value || !op.value->is_object()) continue;
    // The first create is the base, and updates met before it are ignored. Later content is merged
    // member by member: an update with only a subject leaves the recipients as they were. Updates
    // of other fields, such as send_state, are passed over.
    if (op.operation == OpKind::Create && !draft) draft = *op.value;
    else if (draft && op.field == "content") draft->update(*op.value);
  }
  return draft;
}

// The statuses sent from here are "sending", "sent" and "failed". None is "queued", the one that
// queues_send looks for, so the server's own updates do not ask for another send.
SyncOperation send_state(const std::string& uuid, const char* status, std::optional<std::string> error) {
  return server_op(EntityType::EmailDraft, uuid, OpKind::Update, "send_state",
                   Json{{"send_error", error ? Json(*error) : Json(nullptr)}, {"status", status}});
}

// The account's sent folder, made (in the mailbox and for the client) when
// it has none.
Json& sent_folder(Service& s, Json& account, std::vector<SyncOperation>& ops) {
  // Searched by kind and not by name, so a directory called "SENT" also serves.
  for (Json& folder : account["folders"]) {
    if (folder["kind"] == "sent") return folder;
  }
  std::error_code ec;
  fs::create_directories(mailbox_dir(s) / "Sent", ec);
  const std::string uuid = calyra_core::new_uuid();
  // The create goes into the caller's list and is recorded only with the rest of a successful
  // send, just as the new folder entry is saved only then.
  ops.push_back(server_op(EntityType::EmailFolder, uuid, OpKind::Create, std::nullopt,
                          Json{{"account_uuid", account["uuid"]}, {"provider_folder_id", uuid}, {"name", "Sent"},
                               {"kind", "sent"}, {"offline_policy", "offline"},
                               {"position", account["folders"].size()}}));
  account["folders"].push_back({{"uuid", uuid}, {"name", "Sent"}, {"dir", "Sent"}, {"kind", "sent"}});
  // The reference stays valid only while the folder list is unchanged; send_draft adds to the
  // messages alone while it holds it.
  return account["folders"].back();
}

// The send as a job of the mail queue: pending while it runs, then done or
// failed with its error.
StoreResult<std::int64_t> queue_send(Service& s, const std::string& user_id, const Json& draft) {
  LET(user, s.store().user_by_id(user_id));
  const Json& account = draft["account_uuid"];
  // A user that is not found gives an empty address instead of stopping the job.
  return s.store().add_mail_job(
      user_id, MailJob{0, "send_draft", user ? user->email : std::string(),
                       account.is_string() ? std::optional(account.get<std::string>()) : std::nullopt,
                       "pending", 0, std::nullopt, ""});
}

// Reports success to its caller once the failure is written down: the job and the draft's send
// state carry the error, so after_push goes on with the next draft.
StoreResult<void> fail_send(Service& s, const std::string& user_id, const std::string& uuid, std::int64_t job,
                            const std::string& error) {
  TRY(s.store().finish_mail_job(job, false, error));
  TRY(s.record_server_ops(user_id, {send_state(uuid, "failed", error)}));
  return {};
}

// Sending here means writing the composed message into the account's sent folder and listing it;
// nothing goes out over a network. The job is queued before the account is looked up, so that a
// missing account also shows as a failed job.
StoreResult<void> send_draft(Service& s, const std::string& user_id, const std::string& uuid) {
  LET(draft, current_draft(s, user_id, uuid));
  if (!draft) return {};
  LET(job, queue_send(s, user_id, *draft));
  LET(state, load_state(s, user_id));
  Json* account = find_by(state["accounts"], "uuid", draft->value("account_uuid", ""));
  if (!account) return fail_send(s, user_id, uuid, job, "no such mail account");
  // Recorded at once and apart from the list below, so the draft shows as sending before the file
  // is written.
  TRY(s.record_server_ops(user_id, {send_state(uuid, "sending", std::nullopt)}));
  std::vector<SyncOperation> ops;
  const Json& folder = sent_folder(s, *account, ops);
  OutgoingMail out;
  out.from = {"", (*account)["address"]};
  out.to = address_texts(*draft, "to_addrs");
  out.cc = address_texts(*draft, "cc_addrs");
  out.bcc = address_texts(*draft, "bcc_addrs");
  out.subject = draft->value("subject", "");
  out.body_text = draft->value("body_text", "");
  out.body_html = draft->value("body_html", "");
  out.message_id = calyra_core::new_uuid() + "@qiro.test";
  // An absent member reads as null here, so a draft that answers no message leaves in_reply_to
  // empty.
  const Json& reply_to = (*draft)["in_reply_to_provider_message_id"];
  if (reply_to.is_string()) out.in_reply_to = reply_to.get<std::string>();
  // The file name is the server's own: a fresh uuid.
  const std::string name = folder["dir"].get<std::string>() + "/" + calyra_core::new_uuid() + ".eml";
  const fs::path file = mailbox_dir(s) / name;
  {
    // The block ends the stream's life, which flushes and closes the file before it is read back
    // below.
    std::ofstream stream(file, std::ios::binary);
    stream << compose_mail(out);
    if (!stream) return fail_send(s, user_id, uuid, job, "the message could not be written");
  }
  // Reading the written file back gives the entry and its operations the same form as those of a
  // scanned message.
  auto mail = read_mail_file(file);
  if (mail) {
    Json entry = message_entry(folder["uuid"], name, *mail);
    // Set before announce_message, which copies the flag into the create operation, so the user's
    // own message does not appear as unread.
    entry["read"] = true;
    std::error_code ec;
    announce_message(ops, (*account)["uuid"], entry, *mail, fs::file_size(file, ec));
    (*account)["messages"].push_back(std::move(entry));
  }
  // Last in the list, after the creates of the folder and the message, so the draft turns to sent
  // once its copy has been announced.
  ops.push_back(send_state(uuid, "sent", std::nullopt));
  TRY(save_state(s, user_id, state));
  TRY(s.record_server_ops(user_id, std::move(ops)));
  return s.store().finish_mail_job(job, true, std::nullopt);
}

// Recognises the client's request to send: an update of a draft's send_state whose status is
// "queued". The value is tested for presence and for being an object before its status is read.
bool queues_send(const SyncOperation& op) {
  return op.entity_type == EntityType::EmailDraft && op.operation == OpKind::Update && op.field == "send_state" &&
         op.value && op.value->is_object() && op.value->value("status", "") == "queued";
}

}  // namespace

// Takes the pushed operations in order and sends each queued draft before looking at the next. The
// draft is rebuilt from the store's history, so the pushed operations must already be stored by
// then.
StoreResult<void> after_push(Service& s, const std::string& user_id, const std::vector<SyncOperation>& ops) {
  for (const SyncOperation& op : ops) {
    if (queues_send(op)) TRY(send_draft(s, user_id, op.entity_uuid));
  }
  return {};
}

// Handlers read the placeholders by position, so params.at(0) is the first one in the pattern;
// reordering a pattern means changing its handler.
void add_mail_routes(Router& router, Service& s) {
  router.add("GET", "/api/mail/status", Access::User, bound(s, status));
  router.add("POST", "/api/mail/oauth/{provider}/start", Access::User, bound(s, oauth_start));
  // Public because a browser opens it without a bearer token; the handler relies on the ticket in
  // "state".
  router.add("GET", "/api/mail/oauth/callback", Access::Public, bound(s, oauth_callback));
  router.add("GET", "/api/mail/accounts/{account}/folders/{folder}/messages", Access::User, bound(s, folder_messages));
  router.add("GET", "/api/mail/accounts/{account}/messages/{message}", Access::User, bound(s, one_message));
  router.add("POST", "/api/mail/accounts/{account}/messages/{message}/action", Access::User,
             bound(s, message_action));
  router.add("DELETE", "/api/mail/accounts/{account}", Access::User, bound(s, disconnect));
  router.add("POST", "/api/mail/messages/{message}/body_token", Access::User, bound(s, body_token));
  router.add("POST", "/api/mail/messages/{message}/attachments/{attachment}/token", Access::User,
             bound(s, attachment_token));
  // The two content routes are public for the same reason as their "ct" ticket exists: each
  // handler must check it through ticket_user before it loads any state.
  router.add("GET", "/api/mail/messages/{message}/body", Access::Public, bound(s, body));
  router.add("GET", "/api/mail/messages/{message}/attachments/{attachment}", Access::Public, bound(s, attachment));
}

}  // namespace devserver
