/*
 * Checks how a requested URL becomes an answer from the asset table: the URL is cleaned to a path,
 * the path is looked up with fallbacks that end at the index page, and the file found gets a
 * content type and a security policy. Most tests build a FixtureTable from sample_files() and go
 * through serve_asset, either directly or by way of serve(), which also collects the fallback
 * messages. The path cleaning, type detection, script hashing and policy text are tested on their
 * own too, so a failure can be traced to one stage.
 */
#include "app_lib/shell/asset_protocol.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shell/support/asset_fixture.h"

namespace app_lib::shell {
namespace {

// The samples begin with the bytes a type detector looks at; what follows the eight-byte PNG
// signature is filler, 8 + 4 = 12 bytes.
const Bytes kPng = bytes(std::string_view("\x89PNG\r\n\x1a\n....", 12));
// The length is spelled out because the data begins with NUL: a view made from the bare literal
// would stop there and be empty.
const Bytes kWasm = bytes(std::string_view("\0asm\x01\0\0\0", 8));
const Bytes kIco = bytes(std::string_view("\0\0\x01\0\x01\0", 6));

// The names are chosen to disagree with one another. /docs.html and /guide/index.html are reached
// by different fallbacks, /logo.svg and /image.css both hold PNG bytes so that name and content
// compete, and /manifest.webmanifest and /Makefile have no type of their own in the expectations
// below.
std::map<std::string, Bytes> sample_files() {
  return {
      {"/index.html", bytes("<html>page</html>")},
      {"/docs.html", bytes("<html>docs</html>")},
      {"/guide/index.html", bytes("<html>guide</html>")},
      {"/a.html", bytes("<html>a</html>")},
      {"/assets/index-DAtc6Mhe.css", bytes("body{}")},
      {"/assets/index-DDkJWr35.js", bytes("export {}")},
      {"/assets/calyra_wasm_bg-DHuk5QR5.wasm", kWasm},
      {"/manifest.webmanifest", bytes("{\"name\":\"Qiro\"}")},
      {"/icons.svg", bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"/>")},
      {"/favicon.png", kPng},
      {"/logo.svg", kPng},
      {"/favicon.ico", kIco},
      {"/image.css", kPng},
      {"/Makefile", bytes("all:")},
  };
}

// The parts of an answer the tests compare, copied out as text; diagnostics holds one entry for
// each message serve_asset reported, in order.
struct Served {
  std::string body;
  std::string type;
  std::vector<std::string> diagnostics;
};

// Uses a non-fatal check, so a refused request is recorded as a failure and yields an empty body
// instead of ending the caller's loop over cases. The error text in the message is read only when
// the check fails, which matters because an expected that holds a value has no error to read.
Served serve(const FixtureTable& fixture, std::string_view url) {
  Served served;
  auto response = serve_asset(url, fixture.table(), [&](std::string_view line) {
    served.diagnostics.emplace_back(line);
  });
  EXPECT_TRUE(response.has_value()) << url << ": " << response.error();
  if (!response) return served;
  served.body.assign(response->body.begin(), response->body.end());
  served.type = response->content_type;
  return served;
}

TEST(ServeAsset, PathsAndFallbacks) {
  FixtureTable fixture(sample_files());
  struct Case {
    std::string_view url, body;
    std::size_t fallbacks;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"qiro://localhost/", "<html>page</html>", 0},
           {"qiro://localhost", "<html>page</html>", 0},
           {"", "<html>page</html>", 0},
           {"/", "<html>page</html>", 0},
           {"qiro://localhost/index.html?x=1#top", "<html>page</html>", 0},
           {"qiro://localhost/#/todo", "<html>page</html>", 0},
           {"/docs", "<html>docs</html>", 1},
           {"/guide", "<html>guide</html>", 2},
           {"/guide/", "<html>guide</html>", 2},
           {"/todo", "<html>page</html>", 3},
           {"/deep/route/x?y", "<html>page</html>", 3},
           {"/a%2Ehtml", "<html>a</html>", 0},
           {"/a%2ehtml", "<html>a</html>", 0},
           {"/%61.html", "<html>a</html>", 0},
           {"/a%zz", "<html>page</html>", 3},
       }) {
    auto served = serve(fixture, c.url);
    EXPECT_EQ(served.body, c.body) << c.url;
    EXPECT_EQ(served.diagnostics.size(), c.fallbacks) << c.url;
  }
}

TEST(ServeAsset, EachFallbackNamesTheMissingPathAndTheNextTry) {
  FixtureTable fixture(sample_files());
  auto served = serve(fixture, "qiro://localhost/todo");
  ASSERT_EQ(served.diagnostics.size(), 3u);
  EXPECT_EQ(served.diagnostics[0], "[assets] /todo not found, trying /todo.html");
  EXPECT_EQ(served.diagnostics[1], "[assets] /todo.html not found, trying /todo/index.html");
  EXPECT_EQ(served.diagnostics[2], "[assets] /todo/index.html not found, trying /index.html");
  EXPECT_EQ(served.type, "text/html");
}

TEST(ServeAsset, FailsWhenEvenThePageIsMissing) {
  // With no /index.html in the table the last fallback has nothing to return, so this is the one
  // way here to get an error instead of a page.
  FixtureTable fixture({{"/app.js", bytes("x")}});
  std::vector<std::string> lines;
  auto response = serve_asset("/todo", fixture.table(), [&](auto line) { lines.emplace_back(line); });
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "[assets] /index.html not found");
  // One line more than for a route that ends at the page: the three moves to a next try, and then
  // the failure of the last try.
  EXPECT_EQ(lines.size(), 4u);
  // An empty diagnostics callback is accepted, and a file that exists is still served from a table
  // without a page.
  EXPECT_TRUE(serve_asset("/app.js", fixture.table(), nullptr).has_value());
}

TEST(ServeAsset, ContentTypes) {
  FixtureTable fixture(sample_files());
  for (const auto& [url, type] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"/", "text/html"},
           {"/assets/index-DAtc6Mhe.css", "text/css"},
           {"/assets/index-DDkJWr35.js", "text/javascript"},
           {"/assets/calyra_wasm_bg-DHuk5QR5.wasm", "application/wasm"},
           {"/manifest.webmanifest", "text/html"},
           {"/icons.svg", "image/svg+xml"},
           {"/favicon.png", "image/png"},
           {"/logo.svg", "image/svg+xml"},  // the name wins for SVG, even over PNG bytes
           {"/image.css", "image/png"},     // a binary signature wins over the name
           {"/favicon.ico", "image/vnd.microsoft.icon"},
           {"/Makefile", "text/html"},
           {"/todo", "text/html"},
       })
    EXPECT_EQ(serve(fixture, url).type, type) << url;
}

// Calls the detection directly, with no table behind it. The x.bin rows show content deciding the
// type, and the rows with plain text show the extension deciding it. Only the last extension
// counts, so x.tar.gz is judged by gz, which is not recognised and gives text/html, as does an
// empty file named x.
TEST(ContentType, SignaturesAndExtensions) {
  const Bytes jpeg = bytes("\xff\xd8\xff\xe0....");
  const Bytes gif = bytes("GIF89a....");
  // RIFF is a container shared by several formats. The bytes at offset 8 tell them apart: WEBP
  // here gives image/webp, while WAVE in the next sample must not.
  const Bytes webp = bytes(std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16));
  const Bytes riff_other = bytes(std::string_view("RIFF\x10\0\0\0WAVEfmt ", 16));
  const Bytes woff = bytes(std::string_view("wOFF\0\x01\0\0", 8));
  const Bytes woff2 = bytes(std::string_view("wOF2\0\x01\0\0", 8));
  const Bytes text = bytes("plain");
  for (const auto& [path, content, type] :
       std::initializer_list<std::tuple<std::string_view, Bytes, std::string_view>>{
           {"x.bin", kPng, "image/png"},
           {"x.bin", jpeg, "image/jpeg"},
           {"x.bin", gif, "image/gif"},
           {"x.bin", webp, "image/webp"},
           {"x.bin", riff_other, "application/octet-stream"},
           {"x.bin", kWasm, "application/wasm"},
           {"x.bin", woff, "font/woff"},
           {"x.bin", woff2, "font/woff2"},
           {"x.bin", kIco, "application/octet-stream"},  // no ICO signature
           {"x.ico", kIco, "image/vnd.microsoft.icon"},
           {"x.less", text, "text/css"},
           {"x.sass", text, "text/css"},
           {"x.styl", text, "text/css"},
           {"x.csv", text, "text/csv"},
           {"x.mjs", text, "text/javascript"},
           {"x.json", text, "application/json"},
           {"x.jsonld", text, "application/ld+json"},
           {"x.mp4", text, "video/mp4"},
           {"x.rtf", text, "application/rtf"},
           {"x.txt", text, "text/plain"},
           {"x.woff2", text, "text/html"},
           {"css", text, "text/css"},  // no dot: the whole path is the extension
           {"x.tar.gz", text, "text/html"},
           {"x", Bytes{}, "text/html"},
       })
    EXPECT_EQ(content_type_for(path, content), type) << path;
}

TEST(ServeAsset, HeadersNameTheOriginAndThePolicyAndNothingElse) {
  FixtureTable fixture(sample_files());
  auto response = serve_asset("/assets/index-DDkJWr35.js", fixture.table(), nullptr);
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 200);
  std::map<std::string, std::string> headers(response->headers.begin(), response->headers.end());
  // Counted before the lookups below, because operator[] on a map adds an empty entry for a name
  // that is missing and would change the size.
  EXPECT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers["Access-Control-Allow-Origin"], "qiro://localhost");
  EXPECT_EQ(headers["Content-Type"], "text/javascript");
  // Both lists are empty because a script file has no inline scripts to hash and the request named
  // no server to frame.
  EXPECT_EQ(headers["Content-Security-Policy"], content_security_policy({}, {}));
  EXPECT_FALSE(headers.contains("Cache-Control"));
}

// Returns an empty string when the header is absent. A built policy has text in it, so a missing
// header cannot pass the comparisons that use this.
std::string policy_of(const AssetResponse& response) {
  for (const auto& [name, value] : response.headers)
    if (name == "Content-Security-Policy") return value;
  return {};
}

TEST(ServeAsset, EveryAnswerCarriesThePolicy) {
  FixtureTable fixture(sample_files());
  // None of the sample pages contains a script element, so the HTML files are expected to carry
  // the same policy without hashes as the images and styles.
  for (const auto& [path, bytes] : sample_files()) {
    auto response = serve_asset(path, fixture.table(), nullptr);
    ASSERT_TRUE(response.has_value()) << path;
    EXPECT_EQ(policy_of(*response), content_security_policy({}, {})) << path;
  }
  // A route answered with the page through the fallbacks, too.
  auto route = serve_asset("/todo", fixture.table(), nullptr);
  ASSERT_TRUE(route.has_value());
  EXPECT_EQ(policy_of(*route), content_security_policy({}, {}));
}

TEST(ContentSecurityPolicy, OnlyTheOwnOriginTheHashesAndTheFramedServer) {
  const std::string hashes[] = {"'sha256-abc='"};
  const std::string frames[] = {"https://api.example.com"};
  const std::string policy = content_security_policy(hashes, frames);
  // Each directive whole, the first and the last included.
  const std::string directives = "; " + policy + ";";
  // The sources must match exactly, in this order. The hash joins script-src after 'self', and the
  // framed server joins frame-src after blob:.
  for (const std::string directive :
       {"default-src 'self'", "script-src 'self' 'sha256-abc='", "object-src 'none'",
        "frame-src blob: https://api.example.com", "base-uri 'none'", "connect-src 'self'"}) {
    // Searching with the separators on both sides catches an added source: "; default-src 'self';"
    // is not found if anything follows 'self' within that directive.
    EXPECT_NE(directives.find("; " + directive + ";"), std::string::npos) << directive << " in " << policy;
  }
  // Inline styles only: the one "unsafe-inline" is the styles'.
  EXPECT_NE(policy.find("style-src 'self' 'unsafe-inline';"), std::string::npos);
  // The first and the last occurrence being the same means there is just one, and the line before
  // has shown that it stands in style-src.
  EXPECT_EQ(policy.find("unsafe-inline"), policy.rfind("unsafe-inline"));
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
  // Without a server to frame, only the interface's own blob: documents.
  EXPECT_NE(content_security_policy({}, {}).find("; frame-src blob:;"), std::string::npos);
}

// The hash covers only the text between the tags, so alert(1) gives the same value whatever the
// case of the tag or its attributes. A script with src contributes nothing, which is why the third
// case lists one hash for two elements, but data-src is a different attribute and its script is
// still hashed. Line breaks inside the element are part of the hashed text.
TEST(ContentSecurityPolicy, APagesInlineScriptsAreAllowedByTheirHashesOnly) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"<html><script>alert(1)</script></html>", {"'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"}},
      {"<SCRIPT type=\"text/javascript\">alert(1)</Script>", {"'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"}},
      {"<script>\n  var a = 1;\n</script><script type=\"module\" src=\"/assets/x.js\"></script>",
       {"'sha256-wYD6gJuOAPxlJHFvhr2Zk0r9F+gmt8nwaf1uW8o5LTY='"}},
      {"<script data-src=\"x\">alert(1)</script>", {"'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"}},
      {"<script src=/a.js></script>", {}},
      {"<p>no script</p>", {}},
      {"<script>alert(1)", {}},  // never closed: nothing to allow
  };
  for (const auto& [html, hashes] : cases) EXPECT_EQ(inline_script_hashes(html), hashes) << html;

  // Joins the two halves: the policy sent with a page has to equal one built by hand from the hash
  // of that page's own script and the frames passed to serve_asset.
  FixtureTable fixture({{"/index.html", bytes("<html><script>alert(1)</script></html>")}});
  auto page = serve_asset("/", fixture.table(), nullptr);
  ASSERT_TRUE(page.has_value());
  const std::string hash[] = {"'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI='"};
  const std::string frames[] = {"http://127.0.0.1:8080"};
  EXPECT_EQ(policy_of(*serve_asset("/", fixture.table(), nullptr, frames)), content_security_policy(hash, frames));
}

// The result has no leading slash, and an empty path becomes index.html. Exactly one leading slash
// is removed, so //x gives /x, and a trailing one goes too, so /a/b/ gives a/b. Escapes are
// decoded once, turning /50%25 into 50%, and an incomplete escape such as /% is kept as it stands.
TEST(RequestPath, Cleaning) {
  for (const auto& [url, path] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"qiro://localhost/", "index.html"},
           {"qiro://localhost?x", "index.html"},
           {"qiro://localhost/a/b/?q#f", "a/b"},
           {"/a%2Fb", "a/b"},
           {"/%", "%"},
           {"/50%25", "50%"},
           {"//x", "/x"},
       })
    EXPECT_EQ(request_path(url), path) << url;
}

}  // namespace
}  // namespace app_lib::shell
