/*
 * Runs whole archives through mhtml_to_html and render_mhtml and checks the page or the error that
 * comes back. Most tests build the archive in memory with related() and its part helpers, then
 * compare the entire output with a string put together by page() and data_text(), so a change to
 * the inserted charset declaration or to the form of a data URI shows up in many of them. One test
 * reads an archive saved by a browser instead, and the last one uses the MIME parser's own
 * decoding as its reference.
 */
#include "calyra_mhtml/convert.h"

#include <glib.h>
#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "archive_builder.h"

namespace calyra_mhtml {
namespace {

using testing::css;
using testing::html;
using testing::image;
using testing::kImageUri;
using testing::related;

// The declaration the converter adds to a page that has none, 22 bytes long; the size test below
// counts on its length.
constexpr std::string_view kMeta = R"(<meta charset="utf-8">)";

// A failed conversion is recorded with its error text and gives an empty string, so the calling
// test goes on to its own comparison instead of reading a missing value.
std::string convert(const std::string& archive) {
  auto out = mhtml_to_html(archive);
  EXPECT_TRUE(out) << out.error().display();
  return out.value_or("");
}

// The data URI expected for an inlined text part. The charset is utf-8 whatever the part declared,
// because text is decoded before it is inlined. GLib allocates the encoded string, so it is freed
// here.
std::string data_text(const std::string& type, const std::string& text) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string uri = "data:" + type + ";charset=utf-8;base64," + encoded;
  g_free(encoded);
  return uri;
}

// The expected output for a page without a head tag or a charset of its own: the declaration goes
// in front of everything.
std::string page(const std::string& body) { return std::string(kMeta) + body; }

// A message that is not multipart has no other parts to look in, so its cid: reference stays as
// written. The declaration goes directly after the head tag.
TEST(Convert, SingleHtmlMessageIsItsOwnRoot) {
  EXPECT_EQ(convert("Content-Type: text/html\r\n\r\n<html><head><title>t</title></head><img src=\"cid:x\"></html>"),
            "<html><head>" + std::string(kMeta) + "<title>t</title></head><img src=\"cid:x\"></html>");
}

TEST(Convert, Errors) {
  EXPECT_EQ(mhtml_to_html("").error(), MhtmlError::not_parseable());
  EXPECT_EQ(mhtml_to_html("").error().display(), "not a parseable MHTML document");
  const auto plain = related({{"Content-Type: text/plain\r\n", "a"}, {"Content-Type: text/plain\r\n", "b"}});
  EXPECT_EQ(mhtml_to_html(plain).error().display(), "no HTML document found in the MHTML");
  // The limit is 64 MiB, 67,108,864 bytes, so this input is one byte over. It has no MIME headers
  // either, yet the size is what gets reported.
  const std::string huge(MHTML_SIZE_LIMIT + 1, 'x');
  EXPECT_EQ(mhtml_to_html(huge).error(), MhtmlError::too_large(67'108'865));
  EXPECT_EQ(mhtml_to_html(huge).error().display(), "converted page is too large (67108865 bytes)");
}

// The limit holds for the archive and for the page made from it. The first image is unquoted and
// stays; each of the 30 quoted ones grows by 21 bytes, from 5 to 26, and these 630 bytes outweigh
// the archive's MIME headers.
TEST(Convert, SizeLimitsIncludeTheirBound) {
  // The page is longer than the archive: the image is inlined 30 times.
  std::string root = "<head><img src=i.png>";
  for (int i = 0; i < 30; ++i) root += "<img src='i.png'>";
  const auto archive = related({html("http://e.com/", root), image("http://e.com/i.png")});
  const std::string expected = convert(archive);
  ASSERT_GT(expected.size(), archive.size());
  EXPECT_EQ(render_mhtml(archive, expected.size()), expected);
  EXPECT_EQ(render_mhtml(archive, expected.size() - 1).error(), MhtmlError::too_large(expected.size()));
  // Here both the archive and its page are over the limit. The error carries the archive's size,
  // so the input is checked before the page is.
  EXPECT_EQ(render_mhtml(archive, archive.size() - 1).error(), MhtmlError::too_large(archive.size()));
}

TEST(Convert, ArchiveOfExactlyTheLimitIsParsed) {
  const std::string head = "Content-Type: text/html\r\n\r\n";
  const std::string archive = head + std::string(MHTML_SIZE_LIMIT - head.size(), 'x');
  const auto out = mhtml_to_html(archive);
  ASSERT_TRUE(out);
  // The 27 header bytes go and the 22 bytes of the declaration come in, so the page ends 5 bytes
  // below the limit and passes the output check as well.
  EXPECT_EQ(out->size(), MHTML_SIZE_LIMIT - head.size() + kMeta.size());
}

// The start parameter is matched with the Content-ID whether that has doubled, single or no angle
// brackets, or spaces around it. A start that names an image or no part at all falls back to the
// first HTML part, which here comes after a text/plain part that must be skipped.
TEST(Convert, RootIsTheStartPartOrTheFirstHtmlPart) {
  const auto parts = [](const std::string& id_header) {
    return std::vector<testing::Part>{
        {"Content-Type: text/plain\r\n", "plain"},
        html("", "first"),
        image("", "Content-ID: <pic@x>\r\n"),
        html("", "second", id_header),
    };
  };
  for (const char* id : {"Content-ID: <<root@x>>\r\n", "Content-ID: root@x\r\n", "Content-ID:  <root@x> \r\n"})
    EXPECT_EQ(convert(related(parts(id), "; start=\"<root@x>\"")), std::string(kMeta) + "second") << id;
  EXPECT_EQ(convert(related(parts("Content-ID: <root@x>\r\n"), "; start=\"<pic@x>\"")), std::string(kMeta) + "first");
  EXPECT_EQ(convert(related(parts("Content-ID: <root@x>\r\n"), "; start=\"<none@x>\"")), std::string(kMeta) + "first");
  EXPECT_EQ(convert(related(parts("Content-ID: <root@x>\r\n"))), std::string(kMeta) + "first");
}

TEST(Convert, LocationsAreNormalisedAndTheEarlierPartWins) {
  const auto out = convert(related({
      html("http://e.com/", "<img src=\"a.png\"><a href=\"http://e.com/\"><img src=\"rel.png\"><img src=\"cid:rel\">"),
      image("  HTTP://E.com/a.png#frag  "),
      {"Content-Type: image/gif\r\nContent-Location: http://e.com/a.png\r\n", "GIF"},
      image("rel.png", "Content-ID: <rel>\r\n"),
  }));
  EXPECT_EQ(out, std::string(kMeta) + "<img src=\"" + kImageUri + "\"><a href=\"http://e.com/\"><img src=\"rel.png\">" +
                     "<img src=\"" + kImageUri + "\">");
}

// Inlining other sheets as written, and other frames as written, also means that sheets importing
// each other, or frames embedding each other, cannot make the rewriting go round forever.
TEST(Convert, StyleSheetsAndFramesAreRewrittenOnceInTheirOrder) {
  // a.css imports b.css; the frame f1 uses a.css and embeds f2; the root
  // uses a.css (once unquoted, which no pattern takes) and embeds f1.
  const std::string a = "@import 'b.css'; x{background:url(i.png)}";
  const std::string b = "y{background:url(i.png)}";
  const std::string f1 = "<link href='a.css'><iframe src='f2.html'>";
  const std::string f2 = "<img src='i.png'>";
  const auto out = convert(related({
      html("http://e.com/", "<link href=a.css><link href='a.css'><iframe src=\"f1.html\"></iframe>"),
      css("http://e.com/a.css", a),
      css("http://e.com/b.css", b),
      image("http://e.com/i.png"),
      html("http://e.com/f1.html", f1),
      html("http://e.com/f2.html", f2),
  }));
  // A sheet inlines other sheets as written; a frame inlines sheets
  // rewritten and other frames as written; the root inlines both rewritten.
  const std::string a_rewritten =
      "@import \"" + data_text("text/css", b) + "\"; x{background:url(\"" + kImageUri + "\")}";
  const std::string f1_rewritten = "<link href='" + data_text("text/css", a_rewritten) + "'><iframe src='" +
                                   data_text("text/html", f2) + "'>";
  EXPECT_EQ(out, page("<link href=a.css><link href='" + data_text("text/css", a_rewritten) + "'><iframe src=\"" +
                      data_text("text/html", f1_rewritten) + "\"></iframe>"));
}

// A part without a Content-Type counts as text/plain, the MIME default. The link still gets its
// data URI, but the text is not treated as CSS, so its url(i.png) stays.
TEST(Convert, SheetWithoutContentTypeIsInlinedButNotRewritten) {
  const std::string sheet = "x{background:url(i.png)}";
  const auto out = convert(related({
      html("http://e.com/", "<link href='s.css'>"),
      {"Content-Location: http://e.com/s.css\r\n", sheet},
      image("http://e.com/i.png"),
  }));
  EXPECT_EQ(out, page("<link href='" + data_text("text/plain", sheet) + "'>"));
}

// The type is compared as a whole: TEXT/CSS with a parameter is a style sheet whose url() is
// rewritten, while text/css-ish merely begins like one and is inlined as it stands.
TEST(Convert, ContentTypeIsLoweredAndParametersDropped) {
  const auto out = convert(related({
      html("http://e.com/", "<link href='s.css'><link href='t.css'>"),
      {"Content-Type: TEXT/CSS; charset=utf-8\r\nContent-Location: http://e.com/s.css\r\n", "x{background:url(i.png)}"},
      {"Content-Type: text/css-ish\r\nContent-Location: http://e.com/t.css\r\n", "url(i.png)"},
      image("http://e.com/i.png"),
  }));
  EXPECT_EQ(out, page("<link href='" + data_text("text/css", std::string("x{background:url(\"") + kImageUri + "\")}") +
                      "'><link href='" + data_text("text/css-ish", "url(i.png)") + "'>"));
  // A type with bytes that are no UTF-8 keeps the page UTF-8 text.
  const auto odd = convert(related({
      html("http://e.com/", "<img src='i.png'>"),
      {"Content-Type: image/p\xF5\xBC\x90\x91\r\nContent-Location: http://e.com/i.png\r\n", "x"},
  }));
  // F5 cannot start a UTF-8 sequence. Only the validity of the page and the start of the type are
  // checked, so the text that takes the place of these bytes is left open.
  EXPECT_TRUE(g_utf8_validate_len(odd.data(), odd.size(), nullptr)) << odd;
  EXPECT_NE(odd.find("data:image/p"), std::string::npos) << odd;
}

// In the first part =3D is an equals sign, =E9 is the Latin-1 byte for é, which becomes C3 A9, and
// the equals sign at the line end joins the two lines. The last literal is split after \xFF
// because the b would otherwise be read as another hex digit.
TEST(Convert, TextIsDecodedToUtf8) {
  const auto out = convert(related({
      {"Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n",
       "<p title=3D\"caf=E9\">=\r\nok"},
  }));
  EXPECT_EQ(out, page("<p title=\"caf\xC3\xA9\">ok"));
  // Bytes that are no UTF-8 in a part without a charset are replaced.
  EXPECT_EQ(convert("Content-Type: text/html\r\n\r\na\xFF" "b"), page("a\xEF\xBF\xBD" "b"));
}

// A declared charset is changed where it stands, keeping its quotes and the case of its tag, and
// nothing is added. Names of mixed lengths matter because each replacement moves the text behind
// it: "ISO-8859-1" is 5 bytes longer than "utf-8" and "a" is 4 shorter, so a position not adjusted
// for the earlier change would spoil the next one.
TEST(Convert, CharsetDeclarations) {
  struct Case {
    const char* in;
    std::string out;
  };
  const Case cases[] = {
      {"<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\"><META CHARSET='Shift_JIS'>",
       "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><META CHARSET='utf-8'>"},
      {"<!doctype html><HEAD lang=en><title>x</title>", "<!doctype html><HEAD lang=en>" + std::string(kMeta) + "<title>x</title>"},
      {"<!doctype html><p>x", std::string(kMeta) + "<!doctype html><p>x"},
      {"<header class=top>x", "<header class=top>" + std::string(kMeta) + "x"},
      // Several names, longer, shorter and as long as "utf-8", in either order.
      {"<meta charset=\"ISO-8859-1\"><meta charset=\"a\">", std::string(kMeta) + std::string(kMeta)},
      {"<meta charset=\"a\"><p>x</p><meta charset=\"ISO-8859-1\">", std::string(kMeta) + "<p>x</p>" + std::string(kMeta)},
      {"<meta charset=\"a\"><meta charset=\"bc\">", std::string(kMeta) + std::string(kMeta)},
      {"<meta charset=\"latin1\"><meta charset=\"windows-1252\">", std::string(kMeta) + std::string(kMeta)},
      {"<meta charset=\"KOI8R\">1<meta charset=\"windows-1252\">2<meta charset=\"a\">3<meta charset=\"UTF-8\">",
       std::string(kMeta) + "1" + std::string(kMeta) + "2" + std::string(kMeta) + "3" + std::string(kMeta)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(convert(std::string("Content-Type: text/html\r\n\r\n") + c.in), c.out) << c.in;
}

// The image is 136,536 characters in base64, so the rewritten sheet is about 13.7 MB and still
// fits. Its own base64 is about 18.2 MB, and the fourth copy takes the frame past the limit, long
// before the root is reached.
TEST(Convert, RepeatedInliningStopsAtTheLimit) {
  // 100 KiB image, a sheet naming it 100 times, a frame naming the sheet 100
  // times, the root naming the frame 100 times: terabytes if unbounded.
  const std::string image_body(100 * 1024, 'A');
  std::string sheet, frame, root;
  for (int i = 0; i < 100; ++i) {
    sheet += "a{background:url(i.png)}";
    frame += "<link href='s.css'>";
    root += "<iframe src='f.html'></iframe>";
  }
  const auto archive = related({
      html("http://e.com/", root),
      html("http://e.com/f.html", frame),
      css("http://e.com/s.css", sheet),
      {"Content-Type: image/png\r\nContent-Location: http://e.com/i.png\r\n", image_body},
  });
  const auto out = mhtml_to_html(archive);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind(), MhtmlError::Kind::TooLarge);
  // The exact length depends on where the conversion stops, so only a value above the limit is
  // required.
  EXPECT_GT(out.error().length(), MHTML_SIZE_LIMIT);
}

// Each of the sheet's 20 references grows by 23 bytes, quotes included, which takes it from 480 to
// 940 bytes, more than the archive's size plus 10. That must fail the conversion only in the
// second archive, where the page links the sheet.
TEST(Convert, PartsThePageDoesNotInlineDoNotCountAgainstTheLimit) {
  // The sheet would grow past the limit, but nothing inlines it.
  std::string sheet;
  for (int i = 0; i < 20; ++i) sheet += "a{background:url(i.png)}";
  const auto archive = related({
      html("http://e.com/", "<img src='i.png'>"),
      css("http://e.com/s.css", sheet),
      image("http://e.com/i.png"),
  });
  const auto out = render_mhtml(archive, archive.size() + 10);
  ASSERT_TRUE(out) << out.error().display();
  EXPECT_EQ(*out, page(std::string("<img src='") + kImageUri + "'>"));
  const auto inlined = related({
      html("http://e.com/", "<link href='s.css'>"),
      css("http://e.com/s.css", sheet),
      image("http://e.com/i.png"),
  });
  EXPECT_EQ(render_mhtml(inlined, inlined.size() + 10).error().kind(), MhtmlError::Kind::TooLarge);
}

TEST(Convert, Base64BodiesAreInlinedAsTheBase64OfTheirBytes) {
  std::string bytes;
  // 3067 is 3 * 1022 + 1, so the base64 has 4092 characters and ends in two padding characters.
  // Five line feeds in front move these to bytes 4096 and 4097 of the body; another count would
  // lose that case. As 7 is odd, i * 7 runs through all 256 byte values.
  for (int i = 0; i < 3067; ++i) bytes.push_back(static_cast<char>(i * 7));
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  const std::string b64 = encoded;  // ends in "=="
  g_free(encoded);
  const auto wrapped = [&](std::size_t width, const std::string& eol) {
    std::string out;
    for (std::size_t i = 0; i < b64.size(); i += width) out += b64.substr(i, width) + eol;
    return out;
  };
  // The same base64 in different wrappings: unbroken, with CRLF, LF or lone CR line ends, with
  // blank lines before or after, and with a space before each line end. All must give the same
  // data URI, with no white space left in it.
  const std::string bodies[] = {
      b64,
      wrapped(76, "\r\n"),
      wrapped(64, "\n"),
      wrapped(76, "\r\n") + "\r\n\r\n",
      "\n\n\n\n\n" + b64,  // the two padding characters either side of the body's 4096th byte
      wrapped(76, "\r"),
      wrapped(76, " \r\n"),
  };
  for (const auto& body : bodies) {
    const auto out = convert(related({
        html("http://e.com/", "<img src='a.png'>"),
        {"Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-Location: http://e.com/a.png\r\n",
         body},
    }));
    EXPECT_EQ(out, page("<img src='data:image/png;base64," + b64 + "'>"))
        << ::testing::PrintToString(body.substr(0, 80));
  }
}

TEST(Convert, LaterPassesSeeAttributesThatEndAnInlinedImage) {
  // The image's base64 ends in "poster" and the srcset candidate's
  // descriptor begins with "=": the url attribute pass finds poster='i.png'.
  const auto out = convert(related({
      html("http://e.com/", "<img srcset=\"t.png ='i.png'\">"),
      {"Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\nContent-Location: http://e.com/t.png\r\n",
       "A+poster"},
      image("http://e.com/i.png"),
  }));
  // This fixes the order of the passes: srcset is rewritten first, and the url attribute pass then
  // reads its result. The plus sign puts a word boundary before "poster", so the name matches, and
  // rewriting the attribute drops the space before its equals sign.
  EXPECT_EQ(out, page(std::string("<img srcset=\"data:image/png;base64,A+poster='") + kImageUri + "'\">"));
}

// The HTML inside the message/rfc822 part comes first but is not a candidate for the root. The
// multipart/alternative container is no part itself, yet its children are, so the nested HTML
// becomes the root.
TEST(Convert, EmbeddedMessagesAndContainersGiveNoRecordOfTheirOwn) {
  const std::string inner = "Content-Type: text/html\r\n\r\n<b>inner</b>";
  const auto out = convert(related({
      {"Content-Type: message/rfc822\r\n", inner},
      {"Content-Type: multipart/alternative; boundary=\"IN\"\r\n",
       "--IN\r\nContent-Type: text/html\r\n\r\n<i>nested</i>\r\n--IN--"},
  }));
  EXPECT_EQ(out, page("<i>nested</i>"));
}

// No part has this Content-ID, so the cid: reference must be found by comparing it with the
// locations.
TEST(Convert, InlineStyleBlockSavedAsACidLocatedPartIsInlined) {
  // A sheet located at a cid: URL, without a Content-ID, linked by that URL.
  const std::string sheet = "p{margin:0}";
  const auto out = convert(related({
      html("http://e.com/", "<link rel=\"stylesheet\" href=\"cid:css-1@mhtml.blink\" />"),
      {"Content-Type: text/css\r\nContent-Location: cid:css-1@mhtml.blink\r\n", sheet},
  }));
  EXPECT_EQ(out, page("<link rel=\"stylesheet\" href=\"" + data_text("text/css", sheet) + "\" />"));
}

// Opened as binary so that the CRLF line ends arrive as saved. A file that cannot be opened is
// recorded as a failure and gives an empty string.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(MHTML_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The length comes from GLib and not from a terminator, since decoded bytes may contain zeros.
std::string base64_decoded(const std::string& text) {
  gsize length = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &length);
  std::string out(reinterpret_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

// Saved by chromium from tests/fixtures/inline-style/: the page's inline
// style block became a part of its own, linked from the page by its cid:
// location.
TEST(Convert, ChromiumSavedInlineStyleStaysWithThePage) {
  const std::string out = convert(fixture("chromium-inline-style.mhtml"));
  EXPECT_EQ(out.find("cid:"), std::string::npos) << out;
  // The match holds iterators into out, so out must stay alive and unchanged while link is read.
  std::smatch link;
  ASSERT_TRUE(std::regex_search(
      out, link, std::regex(R"re(<link rel="stylesheet" type="text/css" href="data:text/css;charset=utf-8;base64,([A-Za-z0-9+/=]+)")re")))
      << out;
  const std::string sheet = base64_decoded(link[1]);
  EXPECT_NE(sheet.find("p.note { margin-left: 37px; color: rgb(1, 2, 3); }"), std::string::npos) << sheet;
  EXPECT_NE(out.find("<img src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos) << out;
  // The page's own charset declaration now names utf-8, and the link to the former style block
  // stands directly behind it.
  EXPECT_NE(out.find("charset=utf-8\"><link"), std::string::npos) << out;
}

// The body of a part as the MIME parser's own streams decode it.
std::string parser_decoded_body(const std::string& archive) {
  // Reads only the first child of a multipart message, which must be a plain part and not a
  // container; anything else at the top gives an empty string.
  g_mime_init();  // as the reader does on first use; a second call only counts
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(archive.data(), archive.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  std::string body;
  GMimeObject* top = message ? g_mime_message_get_mime_part(message) : nullptr;
  if (top && GMIME_IS_MULTIPART(top)) {
    // The child belongs to the multipart, and top to the message, so neither is released here.
    GMimeObject* part = g_mime_multipart_get_part(GMIME_MULTIPART(top), 0);
    GMimeStream* out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), out);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
    // Copied before the stream is released, because the byte array belongs to the stream.
    body.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(out);
  }
  if (message) g_object_unref(message);
  g_object_unref(parser);
  g_object_unref(stream);
  return body;
}

// A quoted-printable page reads as the parser's streams decode it: escapes
// in either case, soft line breaks after LF and CRLF, an "=" before no hex
// digits, before a lone CR, or at the end, bytes that are no UTF-8.
TEST(Convert, QuotedPrintableBodiesReadAsTheParserDecodesThem) {
  std::vector<std::string> bodies = {"caf=C3=A9 =3d=3D", "soft=\nbreak=\r\nend", "=ZZ =4 =\r= \r\n=", "a=\r\n",
                                     "=\xff=FF=c3", "x=", "x=4", "=0a=0D=0A"};
  // The fixed seed gives the same 300 bodies on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // The equals sign stands twice to be drawn more often. There is no hyphen, so a random body can
  // never contain the boundary line and end its part early.
  constexpr std::string_view kBytes = "==\r\n \tAaFf09gZ\xc3\xa9\xff";
  for (int n = 0; n < 300; ++n) {
    std::string body;
    for (int i = random() % 40; i > 0; --i) body.push_back(kBytes[random() % kBytes.size()]);
    bodies.push_back(body);
  }
  for (const auto& body : bodies) {
    const std::string quoted =
        related({html("https://e.com/", body, "Content-Transfer-Encoding: quoted-printable\r\n")});
    // Decoded from the finished archive and not from the body alone, so the parser also settles
    // which line break belongs to the boundary.
    const std::string decoded = parser_decoded_body(quoted);
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(decoded.data()), decoded.size());
    const std::string as_base64 = related({html("https://e.com/", encoded, "Content-Transfer-Encoding: base64\r\n")});
    g_free(encoded);
    // Both archives hold the same decoded bytes and differ only in their transfer encoding.
    // Charset handling and the repair of invalid UTF-8 act alike on both sides, so a difference
    // points to the quoted-printable decoding.
    EXPECT_EQ(convert(quoted), convert(as_base64)) << "body: " << body;
  }
}

}  // namespace
}  // namespace calyra_mhtml
