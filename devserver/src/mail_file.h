// Message files of the local mailbox, read and written with GMime. Nothing
// here knows accounts or users: a file in, its parts out, or a composed
// message out as the bytes of a file.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace devserver {

struct MailAddress {
  std::string name;
  std::string addr;
};

struct MailAttachment {
  std::string filename;
  std::string mime;
  std::string bytes;  // decoded content
};

struct MailFile {
  std::string message_id;  // without angle brackets; empty when the file has none
  std::string subject;
  MailAddress from;
  std::vector<std::string> to;  // "Name <addr>" or "addr", as written
  std::vector<std::string> cc;
  std::string sent_at;  // "YYYY-MM-DD HH:MM:SS" in UTC, empty without a date
  std::string body_text;  // the first text/plain part that is not an attachment
  std::string body_html;  // the first text/html part that is not an attachment
  std::vector<MailAttachment> attachments;  // in the file's order
};

// Reads and parses one message file; a text when it cannot be read or is
// not a message.
std::expected<MailFile, std::string> read_mail_file(const std::filesystem::path& file);

struct OutgoingMail {
  MailAddress from;
  std::vector<std::string> to, cc, bcc;  // each "Name <addr>" or "addr"
  std::string subject;
  std::string body_text;
  std::string body_html;  // empty: a text-only message
  std::string message_id;
  std::string in_reply_to;  // a provider message id, or empty
};

// The message as the bytes of an RFC 5322 file (text, or text and HTML as
// alternatives), dated now.
std::string compose_mail(const OutgoingMail& mail);

}  // namespace devserver
