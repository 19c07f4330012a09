/*
 * Converts between message files and the server's mail structures with GMime. Reading loads the
 * whole file, parses it, copies the headers, then walks the parts and sorts them into bodies and
 * attachments. Composing goes the other way and returns the finished message as text. Both start
 * by making sure GMime is initialised, and much of the care in between is about which GLib objects
 * and strings have to be released.
 */
#include "mail_file.h"

#include <gmime/gmime.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "calyra_core/text.h"

namespace devserver {
namespace {

// GMime must be initialised before use. call_once makes concurrent first callers wait until that
// is done.
void ensure_gmime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// Drops one reference, so a GPtr may only be given an object whose reference the caller owns, not
// a borrowed pointer.
struct GUnref {
  void operator()(void* p) const { if (p) g_object_unref(p); }
};
template <class T>
using GPtr = std::unique_ptr<T, GUnref>;

// GMime leaves bytes that are not UTF-8 in a body without a charset and in a
// name whose charset it cannot convert; they are made U+FFFD here, since
// every text read from a file ends up in JSON.
std::string text_of(const char* s) { return calyra_core::utf8_lossy(s ? s : ""); }

// For strings the library allocated and hands over: copies the text, then frees the original. Null
// gives an empty string. Do not pass it a borrowed pointer such as a part's filename.
std::string take_string(char* s) {
  std::string out = text_of(s);
  g_free(s);
  return out;
}

std::vector<std::string> addresses(InternetAddressList* list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (int i = 0; i < internet_address_list_length(list); ++i) {
    // The address object stays with the list, but the text made from it is ours to free. FALSE
    // asks for readable names instead of header encoding.
    out.push_back(take_string(internet_address_to_string(internet_address_list_get_address(list, i), nullptr, FALSE)));
  }
  return out;
}

MailAddress first_mailbox(InternetAddressList* list) {
  if (!list || internet_address_list_length(list) == 0) return {};
  InternetAddress* a = internet_address_list_get_address(list, 0);
  MailAddress out;
  if (const char* name = internet_address_get_name(a)) out.name = name;
  // An address can also be a group, which has a name but no mailbox; addr then stays empty.
  if (INTERNET_ADDRESS_IS_MAILBOX(a)) out.addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
  return out;
}

// Writes the content into a memory stream, which undoes the transfer encoding such as base64. The
// byte array belongs to that stream, so it is copied out before the stream is released.
std::string decoded_content(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return "";
  GPtr<GMimeStream> mem(g_mime_stream_mem_new());
  g_mime_data_wrapper_write_to_stream(content, mem.get());
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem.get()));
  return std::string(reinterpret_cast<const char*>(bytes->data), bytes->len);
}

// Called for each object in the message, with the MailFile as data. Containers are passed over.
// The first inline text/plain and text/html parts become the bodies and all other parts become
// attachments: plain, html and a PDF give two bodies and one attachment.
void collect_part(GMimeObject*, GMimeObject* object, gpointer data) {
  auto& mail = *static_cast<MailFile*>(data);
  if (!GMIME_IS_PART(object)) return;
  GMimePart* part = GMIME_PART(object);
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (!g_mime_part_is_attachment(part) && GMIME_IS_TEXT_PART(object)) {
    std::string* body = g_mime_content_type_is_type(type, "text", "html")    ? &mail.body_html
                        : g_mime_content_type_is_type(type, "text", "plain") ? &mail.body_text
                                                                             : nullptr;
    // A second inline text of the same type finds the body filled and falls through to the
    // attachments, so its content is kept. The same goes for other text types, where body is null.
    if (body && body->empty()) {
      *body = take_string(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
      return;
    }
  }
  const char* filename = g_mime_part_get_filename(part);
  mail.attachments.push_back({filename ? text_of(filename) : "attachment",
                              take_string(g_mime_content_type_get_mime_type(type)), decoded_content(part)});
}

}  // namespace

std::expected<MailFile, std::string> read_mail_file(const std::filesystem::path& file) {
  ensure_gmime();
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected("cannot read the message file");
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  GPtr<GMimeStream> stream(
      g_mime_stream_mem_new_with_buffer(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  GPtr<GMimeParser> parser(g_mime_parser_new_with_stream(stream.get()));
  GPtr<GMimeMessage> message(g_mime_parser_construct_message(parser.get(), nullptr));
  if (!message) return std::unexpected("not a message file");
  MailFile mail;
  // A header that is missing comes back as null, and the field keeps its default.
  if (const char* id = g_mime_message_get_message_id(message.get())) mail.message_id = id;
  if (const char* subject = g_mime_message_get_subject(message.get())) mail.subject = subject;
  mail.from = first_mailbox(g_mime_message_get_from(message.get()));
  mail.to = addresses(g_mime_message_get_to(message.get()));
  mail.cc = addresses(g_mime_message_get_cc(message.get()));
  if (GDateTime* date = g_mime_message_get_date(message.get())) {
    // The date belongs to the message, but the converted copy is ours to release. A message sent
    // at 10:00:00 +0200 is recorded as 08:00:00.
    GDateTime* utc = g_date_time_to_utc(date);
    mail.sent_at = take_string(g_date_time_format(utc, "%Y-%m-%d %H:%M:%S"));
    g_date_time_unref(utc);
  }
  g_mime_message_foreach(message.get(), collect_part, &mail);
  return mail;
}

namespace {

// The target list belongs to the message and is not released here; each parsed list is, once its
// addresses are appended. Text that yields no address list is skipped.
void add_addresses(GMimeMessage* message, GMimeAddressType type, const std::vector<std::string>& list) {
  InternetAddressList* target = g_mime_message_get_addresses(message, type);
  for (const std::string& text : list) {
    if (InternetAddressList* parsed = internet_address_list_parse(nullptr, text.c_str())) {
      internet_address_list_append(target, parsed);
      g_object_unref(parsed);
    }
  }
}

// The caller owns the returned part and has to release it.
GMimeObject* text_part(const char* subtype, const std::string& text) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype);
  g_mime_text_part_set_text(part, text.c_str());
  return GMIME_OBJECT(part);
}

}  // namespace

std::string compose_mail(const OutgoingMail& mail) {
  ensure_gmime();
  GPtr<GMimeMessage> message(g_mime_message_new(TRUE));
  g_mime_message_add_mailbox(message.get(), GMIME_ADDRESS_TYPE_FROM, mail.from.name.c_str(), mail.from.addr.c_str());
  add_addresses(message.get(), GMIME_ADDRESS_TYPE_TO, mail.to);
  add_addresses(message.get(), GMIME_ADDRESS_TYPE_CC, mail.cc);
  add_addresses(message.get(), GMIME_ADDRESS_TYPE_BCC, mail.bcc);
  g_mime_message_set_subject(message.get(), mail.subject.c_str(), "utf-8");
  g_mime_message_set_message_id(message.get(), mail.message_id.c_str());
  // The id is stored bare. This header is set as raw text, so the angle brackets are added here,
  // while g_mime_message_set_message_id adds its own.
  if (!mail.in_reply_to.empty()) {
    g_mime_object_set_header(GMIME_OBJECT(message.get()), "In-Reply-To", ("<" + mail.in_reply_to + ">").c_str(),
                             "utf-8");
  }
  GDateTime* now = g_date_time_new_now_utc();
  g_mime_message_set_date(message.get(), now);
  g_date_time_unref(now);
  GMimeObject* body = text_part("plain", mail.body_text);
  if (!mail.body_html.empty()) {
    // In multipart/alternative the later part is the preferred one, so plain text goes in first
    // and HTML second.
    GMimeMultipart* alternative = g_mime_multipart_new_with_subtype("alternative");
    g_mime_multipart_add(alternative, body);
    // The container holds its own reference after the add, so ours is dropped.
    g_object_unref(body);
    GMimeObject* html = text_part("html", mail.body_html);
    g_mime_multipart_add(alternative, html);
    g_object_unref(html);
    // From here body is the container, so the release at the end is right for both the plain and
    // the two-part message.
    body = GMIME_OBJECT(alternative);
  }
  g_mime_message_set_mime_part(message.get(), body);
  g_object_unref(body);
  return take_string(g_mime_object_to_string(GMIME_OBJECT(message.get()), nullptr));
}

}  // namespace devserver
