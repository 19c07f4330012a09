/*
 * Tests parsing of minisign key and signature files and the verification built on them. A test
 * signer makes valid files, and each table case damages one aspect and names the error it expects.
 * The parse tests share one loop over their tables; the verify test alters the parsed signature or
 * the data instead, so that it gets past the parser.
 */
#include "app_lib/commands/minisign.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calyra_core/base64.h"
#include "support/minisign_signer.h"

namespace app_lib::commands::minisign {
namespace {

using testing::MinisignSigner;

// What the signer signs; the verify test changes a copy of it.
constexpr std::string_view kData = "the program's new bytes";

// The file is built by a function because the signer, and with it the key, exists only once the
// table is run.
struct ParseCase {
  std::string name;
  std::function<std::string(const MinisignSigner&)> file;
  std::string error;  // empty: parses
};

// The file's line `index` replaced by `text`.
std::string with_line(std::string file, int index, const std::string& text) {
  // Steps past `index` line feeds to the start of the line. The line must exist: a failed find
  // gives npos, and npos + 1 wraps around to 0.
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = file.find('\n', start) + 1;
  // The line feed itself is kept. On a last line without one the computed length is too large, and
  // replace stops at the end of the text.
  return file.replace(start, file.find('\n', start) - start, text);
}

// Returns the line without its line feed, counted from 0, so index 1 is the base64 line below the
// untrusted comment.
std::string line(const std::string& file, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = file.find('\n', start) + 1;
  return file.substr(start, file.find('\n', start) - start);
}

// A key or signature file whose second line names another algorithm.
std::string with_algorithm(const std::string& file, std::string_view algorithm) {
  auto bytes = calyra_core::base64::decode(line(file, 1)).value();
  // The algorithm's name is the first two bytes of the decoded line. It is overwritten in place,
  // so the length stays right and the parser gets as far as its algorithm check.
  std::copy(algorithm.begin(), algorithm.end(), bytes.begin());
  return with_line(file, 1, calyra_core::base64::encode(bytes));
}

// Each case's file through `parse`: parsed, or refused with the case's text.
template <std::size_t N, class Parse>
void expect_parses(const ParseCase (&cases)[N], Parse parse) {
  // One signer serves the whole table, so the cases differ only in what their function does to the
  // file.
  const MinisignSigner signer;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse(c.file(signer));
    if (c.error.empty()) {
      // The streamed error() is evaluated only when the check fails, that is, when there is an
      // error to show.
      EXPECT_TRUE(parsed.has_value()) << parsed.error();
    } else {
      EXPECT_EQ(parsed.error(), c.error);
    }
  }
}

TEST(MinisignTest, PublicKeyFiles) {
  const ParseCase cases[] = {
      {"as minisign writes it", [](auto& s) { return s.public_key_file(); }, ""},
      {"without a final line feed",
       [](auto& s) {
         auto f = s.public_key_file();
         // Takes off the final line feed, which the parser must not insist on.
         f.pop_back();
         return f;
       },
       ""},
      {"with CRLF line ends",
       [](auto& s) {
         auto f = s.public_key_file();
         // Only the first line end becomes CRLF, so the file mixes both kinds and must still
         // parse.
         f.replace(f.find('\n'), 1, "\r\n");
         return f;
       },
       ""},
      {"key line only", [](auto& s) { return s.public_key_file().substr(s.public_key_file().find('\n') + 1); },
       "invalid minisign public key: expected 2 lines"},
      {"comment without its prefix", [](auto& s) { return with_line(s.public_key_file(), 0, "comment: x"); },
       "invalid minisign public key: line 1 is no untrusted comment"},
      {"key line cut short",
       [](auto& s) {
         auto f = s.public_key_file();
         // Cuts the line feed and 8 base64 characters. 42 bytes take 56 characters; the 48 left
         // are still valid base64 but decode to 36 bytes, so it is the length check that refuses
         // them.
         return f.substr(0, f.size() - 9) + "\n";
       },
       "invalid minisign public key: line 2 is not the base64 of 42 bytes"},
      {"other algorithm", [](auto& s) { return with_algorithm(s.public_key_file(), "Ex"); },
       "invalid minisign public key: unknown algorithm"},
  };
  expect_parses(cases, parse_public_key);
}

TEST(MinisignTest, SignatureFiles) {
  // The key line used as a signature is valid base64, but of 42 bytes where 74 are needed. Each
  // damaged file keeps the lines before its fault intact, since the error names the line at fault.
  const ParseCase cases[] = {
      {"prehashed", [](auto& s) { return s.signature_file(kData, true); }, ""},
      {"legacy", [](auto& s) { return s.signature_file(kData, false); }, ""},
      {"three lines",
       [](auto& s) {
         auto f = s.signature_file(kData);
         f.pop_back();
         return f.substr(0, f.rfind('\n'));
       },
       "invalid minisign signature: expected 4 lines"},
      {"no untrusted comment", [](auto& s) { return with_line(s.signature_file(kData), 0, "comment"); },
       "invalid minisign signature: line 1 is no untrusted comment"},
      {"a key line in place of the signature",
       [](auto& s) { return with_line(s.signature_file(kData), 1, line(s.public_key_file(), 1)); },
       "invalid minisign signature: line 2 is not the base64 of 74 bytes"},
      {"other algorithm", [](auto& s) { return with_algorithm(s.signature_file(kData), "Ex"); },
       "invalid minisign signature: unknown algorithm"},
      {"no trusted comment prefix", [](auto& s) { return with_line(s.signature_file(kData), 2, "timestamp:1"); },
       "invalid minisign signature: line 3 is no trusted comment"},
      {"global signature not base64", [](auto& s) { return with_line(s.signature_file(kData), 3, "***"); },
       "invalid minisign signature: line 4 is not the base64 of 64 bytes"},
  };
  expect_parses(cases, parse_signature);
}

TEST(MinisignTest, TheTrustedCommentIsTheTextAfterItsPrefix) {
  const MinisignSigner signer;
  const auto signature = parse_signature(signer.signature_file(kData, true, "timestamp:5\tfile:x"));
  ASSERT_TRUE(signature.has_value());
  // The tab inside the comment must survive, as the comment is signed text and a trimmed or
  // altered one would no longer verify.
  EXPECT_EQ(signature->trusted_comment, "timestamp:5\tfile:x");
  EXPECT_TRUE(signature->prehashed);
}

// `change` gets the parsed signature and the data and may alter both before they are verified.
struct VerifyCase {
  std::string name;
  bool prehashed;
  std::function<void(Signature&, std::string& data)> change;
  std::string error;  // empty: verifies
};

TEST(MinisignTest, VerifyChecksKeyIdSignatureAndTrustedComment) {
  const MinisignSigner signer;
  // A second signer with its own key, whose signature over the same data is well formed but must
  // not be accepted.
  const MinisignSigner other;
  const auto key = parse_public_key(signer.public_key_file()).value();
  const auto other_signature = parse_signature(other.signature_file(kData)).value();
  // The key id is compared first, then the signature over the data, then the one over the trusted
  // comment. That is why a foreign signature fails on its id, but on the data once it carries this
  // key's id. A legacy signature covers the data itself and a prehashed one its hash, so flipping
  // the flag alone breaks the match.
  const VerifyCase cases[] = {
      {"prehashed", true, [](auto&, auto&) {}, ""},
      {"legacy", false, [](auto&, auto&) {}, ""},
      {"empty data", true, [](auto&, auto& data) { data.clear(); }, "signature does not match the data"},
      {"another key", true, [&](auto& s, auto&) { s = other_signature; },
       "signature was made with another key, id "},
      {"another key under this key's id", true,
       [&](auto& s, auto&) {
         s = other_signature;
         s.key_id = key.key_id;
       },
       "signature does not match the data"},
      {"one byte changed", true, [](auto&, auto& data) { data[0] ^= 1; }, "signature does not match the data"},
      {"one byte added", false, [](auto&, auto& data) { data += '!'; }, "signature does not match the data"},
      {"legacy read as prehashed", false, [](auto& s, auto&) { s.prehashed = true; },
       "signature does not match the data"},
      {"trusted comment changed", true, [](auto& s, auto&) { s.trusted_comment += "x"; },
       "trusted comment does not match its signature"},
      {"global signature changed", true, [](auto& s, auto&) { s.global_signature[5] ^= 1; },
       "trusted comment does not match its signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string data(kData);
    // Parsed anew for each case, so that one case's change does not carry over into the next.
    auto signature = parse_signature(signer.signature_file(kData, c.prehashed)).value();
    c.change(signature, data);
    const auto verified = verify(data, signature, key);
    if (c.error.empty()) {
      EXPECT_TRUE(verified.has_value()) << verified.error();
    } else {
      ASSERT_FALSE(verified.has_value());
      // Only the beginning is compared because the message about another key goes on with that
      // key's id.
      EXPECT_TRUE(verified.error().starts_with(c.error)) << verified.error();
    }
  }
}

}  // namespace
}  // namespace app_lib::commands::minisign
