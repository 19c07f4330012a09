/*
 * Builds the answers that routes return, as JSON bodies for success and failure, and adds the
 * headers for content that needs special care. The error constructors go through error_answer, so
 * converted errors have the same body as those made by hand. sandboxed and download take a
 * finished answer, append headers and return it.
 */
#include "answer.h"

#include <cctype>

#include "calyra_core/json/writer.h"

namespace devserver {

Answer::Answer(const calyra_core::CoreError& e) : Answer(error_answer(500, e.display())) {}

Answer::Answer(const calyra_core::json::Error& e) : Answer(error_answer(400, e.display())) {}

Answer error_answer(int status, std::string_view message) {
  calyra_core::json::Writer out;
  out.begin_object().member("error", message).end_object();
  return Answer(status, out.take());
}

Answer coded_error(int status, std::string_view message, std::string_view code) {
  calyra_core::json::Writer out;
  out.begin_object().member("error", message).member("code", code).end_object();
  return Answer(status, out.take());
}

Answer json_answer(std::string body) { return Answer(200, std::move(body)); }

Answer empty_object() { return Answer(200, "{}"); }

}  // namespace devserver

namespace devserver {

Answer sandboxed(Answer a) {
  a.headers.emplace_back("Content-Security-Policy", "sandbox");
  a.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return a;
}

Answer download(Answer a, std::string_view filename) {
  // The quoted name keeps printable ASCII only; the UTF-8 name follows
  // percent-encoded for the browsers that read it.
  std::string plain, encoded;
  for (unsigned char c : filename) {
    // A quote or backslash would break the quoted name, and a line break the header itself.
    const bool printable = c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    // Replaced byte by byte: "é.zip" gives "__.zip" here and "%C3%A9.zip" in the encoded name.
    plain += printable ? static_cast<char>(c) : '_';
    if (std::isalnum(c) || std::string_view("-._~").find(static_cast<char>(c)) != std::string_view::npos) {
      encoded += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  // Reached for an empty filename, which leaves out the encoded form too.
  if (plain.empty()) plain = "download";
  std::string value = "attachment; filename=\"" + plain + "\"";
  if (!encoded.empty()) value += "; filename*=UTF-8''" + encoded;
  a.headers.emplace_back("Content-Disposition", std::move(value));
  a.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return a;
}

}  // namespace devserver
