/*
 * Builds an MHTML text with a single HTML part from a title and an address. The same two values go
 * through one_line() where they stand in a header and through html_escaped() where they stand in
 * markup, as each place has its own characters that would break out of it.
 */
#include "saved_page_archive.h"

namespace devserver {
namespace {

std::string html_escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Needed because the address also stands inside a double-quoted href.
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A header value may not start a new header line.
std::string one_line(std::string_view text) {
  std::string out;
  for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

}  // namespace

std::string placeholder_archive(std::string_view title, std::string_view url) {
  const std::string boundary = "----=_qiro_devserver_archive";
  std::string out;
  out += "From: <saved by the qiro stand-in server>\r\n";
  out += "Subject: " + one_line(title) + "\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: multipart/related; type=\"text/html\"; boundary=\"" + boundary + "\"\r\n\r\n";
  // Two dashes before the boundary open a part; the last line adds two more after it to end the
  // document.
  out += "--" + boundary + "\r\n";
  out += "Content-Type: text/html; charset=\"utf-8\"\r\n";
  out += "Content-Transfer-Encoding: 8bit\r\n";
  out += "Content-Location: " + one_line(url) + "\r\n\r\n";
  out += "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + html_escaped(title) + "</title></head>";
  out += "<body><h1>" + html_escaped(title) + "</h1><p><a href=\"" + html_escaped(url) + "\">" + html_escaped(url) +
         "</a></p></body></html>\r\n";
  out += "--" + boundary + "--\r\n";
  return out;
}

}  // namespace devserver
