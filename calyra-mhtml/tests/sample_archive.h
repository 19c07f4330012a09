// Generates a saved page's archive of many parts from a seed: a root page,
// frames, style sheets and images, whose bodies and references take the many
// forms real archives (and hostile ones) use. The same seed gives the same
// archive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive_builder.h"

namespace calyra_mhtml::testing {

// Draws its choices from one small generator, so the archive follows from the number and order of
// the draws. Images are made first, because the references written into sheets, frames and the
// page are picked by the count of images; the texts come next, and the parts are joined last, root
// page first. An instance serves for one build, which moves the images out of it. A draw added or
// dropped shifts those after it, and with them the sizes and digests pinned for each seed.
class SampleArchive {
 public:
  // Unsigned arithmetic wraps modulo 2^32, so any seed will do; seed 0 starts at state 7.
  explicit SampleArchive(std::uint32_t seed) : state_(seed * 2654435761u + 7) {}

  std::string build() {
    // Gives 12 to 31 images and, below, 2 to 5 sheets.
    const int images = 12 + static_cast<int>(next() % 20);
    const int sheets = 2 + static_cast<int>(next() % 4);
    // image_ref() picks below image_count_ + 2, so a text drawn before the images could name only
    // p0 and p1.
    for (int i = 0; i < images; ++i) add_image(i);
    std::vector<std::string> sheet_texts(sheets);
    for (int s = 0; s < sheets; ++s) {
      // A sheet imports only the one after it, so the chain ends. For the last sheet && stops
      // early and nothing is drawn.
      if (s + 1 < sheets && next() % 2) sheet_texts[s] += "@import 'sheet" + std::to_string(s + 1) + ".css';\n";
      for (int k = 0; k < 3; ++k) sheet_texts[s] += ".c" + std::to_string(k) + "{background:" + css_url() + "}\n";
    }
    // Braced initializers run in order, so f0 is drawn before f1. Each embeds the other, which
    // makes a cycle of frames.
    std::string frames[2] = {frame_body(1), frame_body(0)};
    std::string page = head();
    for (int s = 0; s < sheets; ++s) page += "<link rel=stylesheet href=\"css/sheet" + std::to_string(s) + ".css\">";
    // This @import follows a rule, a place where CSS gives it no effect.
    page += "<style>body{background:" + css_url() + "} @import \"css/sheet0.css\";</style></head><body>";
    page += "<iframe src=\"frames/f0.html\"></iframe><iframe src='frames/f1.html'></iframe>";
    for (int k = 0; k < 40; ++k) page += element();
    // The adversarial image's base64 ends in "src=": the url attribute pass
    // sees an attribute at the end of the srcset pass's data: URI.
    page += "<img srcset=\"/img/tail.png\" src=\"x.png\"><img srcset='/img/tail2.png'  src='y.png'>";
    // Base64 ending in "+poster" and "+srcset", a descriptor "=...": the
    // longest names begin six bytes before the end of a data: URI.
    page += "<video srcset=\"/img/tail3.png ='/img/p0.png'\"><img style=\"background:url(/img/tail4.png)\">";
    page += "</body></html>";

    std::vector<Part> parts;
    parts.push_back(text_part("text/html", "http://e.com/dir/page.html", page));
    parts.push_back(text_part("text/html", "http://e.com/dir/frames/f0.html", frames[0]));
    parts.push_back(text_part("text/html", "http://e.com/dir/frames/f1.html", frames[1]));
    for (int s = 0; s < sheets; ++s)
      parts.push_back(text_part("text/css", "http://e.com/dir/css/sheet" + std::to_string(s) + ".css", sheet_texts[s]));
    for (auto& p : images_) parts.push_back(std::move(p));
    // Eight characters make two whole groups of four, so the "=" of "src=" is also valid padding.
    parts.push_back(binary("http://e.com/img/tail.png", "base64", "AAA+src="));
    parts.push_back(binary("http://e.com/img/tail2.png", "base64", "AAA+src=\r\n"));
    // A reference "src=" in the root page resolves to this address, so an attribute misread out of
    // the base64 would find a part and change the page.
    parts.push_back(binary("http://e.com/dir/src=", "base64", "AAEC"));
    parts.push_back(binary("http://e.com/img/tail3.png", "base64", "A+poster"));
    parts.push_back(binary("http://e.com/img/tail4.png", "base64", "A+srcset"));
    return related(parts, "; type=\"text/html\"");
  }

 private:
  std::uint32_t next() {
    state_ = state_ * 1103515245u + 12345u;
    // The low bits of a generator modulo 2^32 repeat after few steps (the lowest just alternates),
    // so they are dropped; results stay below 2^24.
    return state_ >> 8;
  }

  std::string random_bytes(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(next() & 0xFF));
    return out;
  }

  static std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      // Bytes past the end read as 0; the unsigned char cast keeps bytes from 0x80 up from being
      // sign-extended into the other bits of the group.
      const auto at = [&](std::size_t j) { return j < bytes.size() ? static_cast<unsigned char>(bytes[j]) : 0u; };
      const unsigned v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
      // The single byte 0xFF gives v = 0xFF0000: indexes 63 and 48, then two pads, "/w==".
      out += kAlphabet[v >> 18];
      out += kAlphabet[(v >> 12) & 63];
      out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
      out += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
  }

  static std::string lines(const std::string& text, std::size_t width, const std::string& eol) {
    std::string out;
    // The last piece gets `eol` too, however short it is; empty text gives no line at all. A width
    // of 0 would never end.
    for (std::size_t i = 0; i < text.size(); i += width) out += text.substr(i, width) + eol;
    return out;
  }

  // One body in each of the forms an image's base64 is found in, canonical
  // or not, or in another transfer encoding.
  Part image_part(const std::string& location) {
    // 0 to 3999 bytes, so an empty image is possible. The bytes are drawn even for the forms that
    // ignore them.
    const std::string bytes = random_bytes(next() % 4000);
    const std::string b64 = base64(bytes);
    switch (next() % 14) {
      case 0: return binary(location, "base64", lines(b64, 76, "\r\n"));
      case 1: return binary(location, "base64", lines(b64, 64, "\n"));
      case 2: return binary(location, "base64", b64);
      case 3: return binary(location, "BASE64", lines(b64, 76, "\r\n") + "\r\n\r\n");
      // Without padding find() gives npos, and substr() then keeps the whole text.
      case 4: return binary(location, "base64", b64.substr(0, b64.find('=')));             // no padding
      // The padding falls inside only where the byte count is no multiple of 3: one byte 0xFF
      // gives "/w==QQ==".
      case 5: return binary(location, "base64", b64 + "QQ==");                            // padding inside
      case 6: return binary(location, "base64", lines(b64, 10, " "));                     // spaces
      case 7: return binary(location, "base64", lines(b64, 30, "*-_\r\n"));               // foreign bytes
      case 8: return binary(location, "base64", b64.empty() ? "AB==" : b64 + "AB==");     // stray low bits
      case 9: return binary(location, "quoted-printable", "=00=01=FFabc=\r\ndef\r\n=3D");
      // Cut before a line break followed by "--", which could read as a boundary line in an
      // unencoded body.
      case 10: return binary(location, "8bit", bytes.substr(0, bytes.find("\r\n--")));
      case 11: return binary(location, "base64", "");
      case 12: return binary(location, " base64 ", lines(b64, 76, "\r"));
      // Half the length may fall inside a group of four or a line.
      default: return binary(location, "base64", lines(b64, 76, "\r\n").substr(0, b64.size() / 2));
    }
  }

  void add_image(int i) {
    const std::string location = "http://e.com/img/p" + std::to_string(i) + ".png";
    images_.push_back(image_part(location));
    // About a third of the images get an ID, so a cid: reference often names no part.
    if (next() % 3 == 0) images_.back().headers += "Content-ID: <p" + std::to_string(i) + "@x>\r\n";
    image_count_ = i + 1;
  }

  std::string image_ref() {
    // With 12 images the number runs from 0 to 13, and p12 and p13 do not exist.
    const int i = static_cast<int>(next() % (image_count_ + 2));  // some name no part
    switch (next() % 5) {
      case 0: return "/img/p" + std::to_string(i) + ".png";
      // Reaches /img/ from the root page only; from a frame or a sheet it gives /dir/img/, where
      // no part lies.
      case 1: return "../img/p" + std::to_string(i) + ".png";
      case 2: return "http://e.com/img/p" + std::to_string(i) + ".png?a=1&amp;b=2";
      case 3: return "cid:p" + std::to_string(i) + "@x";
      // Matches a part only once the spaces and the fragment are gone and the scheme and host are
      // lowercased.
      default: return "  HTTP://E.COM/img/p" + std::to_string(i) + ".png#frag ";
    }
  }

  std::string css_url() {
    switch (next() % 3) {
      case 0: return "url(" + image_ref() + ")";
      case 1: return "url('" + image_ref() + "')";
      default: return "url( \"" + image_ref() + "\" )";
    }
  }

  std::string element() {
    switch (next() % 7) {
      case 0: return "<img src=\"" + image_ref() + "\" alt=x>";
      case 1: return "<img SRC = '" + image_ref() + "' srcset=\"" + image_ref() + " 2x," + image_ref() + "   480w\">";
      case 2: return "<p style=\"background: " + css_url() + "\">text</p>";
      case 3: return "<video poster='" + image_ref() + "'></video><a href=\"" + image_ref() + "\">a</a>";
      case 4: return "<img srcset='" + image_ref() + "'>";
      case 5: return "<style media=x>p{background:" + css_url() + "}</style>";
      // The last two bytes are an e-acute in UTF-8, whatever charset head() declares.
      default: return "<p>Some paragraph text, caf\xC3\xA9.</p>";
    }
  }

  std::string head() {
    switch (next() % 3) {
      case 0: return "<!DOCTYPE html><html><head><meta charset=\"windows-1252\"><title>t</title>";
      case 1: return "<html><HEAD lang=en><title>t</title>";
      default: return "<html><title>t</title><meta http-equiv=x content=\"text/html; charset=Shift_JIS\">";
    }
  }

  // A frame names images, the sheets and the other frame.
  std::string frame_body(int other) {
    std::string out = "<link href='../css/sheet0.css'><iframe src=\"f" + std::to_string(other) + ".html\"></iframe>";
    for (int k = 0; k < 8; ++k) out += element();
    return out;
  }

  static Part text_part(const std::string& type, const std::string& location, const std::string& body) {
    return {"Content-Type: " + type + "\r\nContent-Location: " + location + "\r\n", body};
  }

  static Part binary(const std::string& location, const std::string& encoding, const std::string& body) {
    // The headers end in a line break, so add_image() can append a Content-ID line.
    return {"Content-Type: image/png\r\nContent-Transfer-Encoding: " + encoding + "\r\nContent-Location: " +
                location + "\r\n",
            body};
  }

  std::uint32_t state_;
  std::vector<Part> images_;
  int image_count_ = 0;
};

}  // namespace calyra_mhtml::testing
