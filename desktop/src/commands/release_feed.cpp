/*
 * Finds out whether a release feed offers a newer version for a platform. check_feed asks the
 * endpoints in order until one gives a usable status, and read_feed takes the JSON apart and
 * compares versions through is_newer, following semantic version precedence. An empty optional
 * means there is nothing to install, while an error means the question could not be answered.
 */
#include "app_lib/commands/release_feed.h"

#include <algorithm>
#include <charconv>
#include <compare>
#include <cstdint>
#include <utility>

#include "app_lib/commands/cancellable_get.h"
#include "calyra_app_shared/ascii.h"
#include "calyra_core/json/reader.h"
#include "calyra_core/parse.h"

namespace app_lib::commands::release_feed {

namespace {

using calyra_core::parse::string_member;

constexpr std::uint16_t kNoContent = 204;

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  // These view the text given to parse_version, so a Version must not outlive it.
  std::vector<std::string_view> pre;  // pre-release identifiers; none for a release
};

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto end = text.find(separator, start);
    // At the last part end is npos and the length becomes huge, which substr cuts to what is left.
    // Empty parts are kept, so "1..2" gives "1", "" and "2" and the callers can refuse it; empty
    // text gives one empty part.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool is_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return calyra_app_shared::is_ascii_alnum(c) || c == '-'; });
}

// A number without leading zeros.
std::optional<std::uint64_t> number(std::string_view text) {
  if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports a value beyond 64 bits as an error, so 18446744073709551616 is refused
  // rather than wrapped.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Version> parse_version(std::string_view text) {
  // The build part goes first because it may hold dashes: in "1.0.0+a-b" the dash starts no
  // pre-release. It is checked but not stored, so it has no say in the order.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    const auto build = split(text.substr(plus + 1), '.');
    if (!std::all_of(build.begin(), build.end(), is_identifier)) return std::nullopt;
    text = text.substr(0, plus);
  }
  Version version;
  // Only the first dash separates; "1.0.0-rc-1.2" has the identifiers "rc-1" and "2".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre = split(text.substr(dash + 1), '.');
    for (auto id : version.pre) {
      // Digits that number refuses, such as "01", must fail here, since compare_identifier
      // dereferences its result unchecked.
      if (!is_identifier(id) || (is_digits(id) && !number(id))) return std::nullopt;
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

// Numeric identifiers rank below alphanumeric ones and compare as numbers.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_digits(a), b_numeric = is_digits(b);
  if (a_numeric && b_numeric) return *number(a) <=> *number(b);
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A pre-release ranks below its release.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  // The first differing identifier decides, so rc.2 ranks below rc.10, as 2 < 10.
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
  }
  // With equal beginnings the longer list ranks higher: alpha comes before alpha.1.
  return a.pre.size() <=> b.pre.size();
}

std::unexpected<std::string> bad_feed(std::string_view why) {
  return std::unexpected(std::string(kBadFeed) + std::string(why));
}

}  // namespace

// Empty if either text is no semantic version. Equal versions give false, as do "1.2.0+5" and
// "1.2.0", which differ only in the build part.
std::optional<bool> is_newer(std::string_view candidate, std::string_view current) {
  const auto a = parse_version(candidate);
  const auto b = parse_version(current);
  if (!a || !b) return std::nullopt;
  return compare(*a, *b) == std::strong_ordering::greater;
}

std::expected<std::optional<Release>, std::string> read_feed(std::string_view document, std::string_view current,
                                                             std::string_view platform) {
  auto parsed = calyra_core::json::parse_value(document);
  if (!parsed) return bad_feed(parsed.error().display());
  if (!parsed->is_object()) return bad_feed("the document is no object");
  const auto* version = string_member(*parsed, "version");
  if (version == nullptr) return bad_feed("\"version\" is no string");
  const auto platforms = parsed->find("platforms");
  if (platforms == parsed->end() || !platforms->is_object()) return bad_feed("\"platforms\" is no object");
  const auto newer = is_newer(*version, current);
  if (!newer) return bad_feed("\"version\" is no semantic version");
  const auto entry = platforms->find(std::string(platform));
  // A feed without this platform is no error. An entry is looked into only for a newer version, so
  // a faulty one goes unreported while the version is current.
  if (!*newer || entry == platforms->end()) return std::nullopt;
  const auto* url = string_member(*entry, "url");
  const auto* signature = string_member(*entry, "signature");
  if (url == nullptr || signature == nullptr) {
    return bad_feed("the entry of " + std::string(platform) + " needs the strings \"url\" and \"signature\"");
  }
  return Release{.version = *version, .url = *url, .signature = *signature};
}

std::expected<std::optional<Release>, std::string> check_feed(const calyra_app_shared::http::Client& http,
                                                              const std::vector<std::string>& endpoints,
                                                              std::string_view current,
                                                              const std::atomic<bool>& cancelled,
                                                              std::string_view platform) {
  // Stays as it is when the list is empty; otherwise later failures overwrite it, and only the
  // last is reported.
  std::string last_failure = "no endpoint is configured";
  for (const auto& endpoint : endpoints) {
    auto answer = cancellable_get(http, endpoint, cancelled);
    if (!answer) {
      // A cancelled request also comes back as an error; without this test the loop would go on to
      // the next endpoint.
      if (cancelled) return std::unexpected(std::move(answer).error());
      last_failure = std::move(answer).error();
      continue;
    }
    // The server's way of saying there is no release, so the remaining endpoints are not asked. It
    // has to come before the success test, which 204 would pass with no document to read.
    if (answer->status == kNoContent) return std::nullopt;
    if (!calyra_app_shared::http::is_success(answer->status)) {
      last_failure = "status " + std::to_string(answer->status) + " from " +
                     calyra_app_shared::http::url_for_display(endpoint);
      continue;
    }
    // The first successful answer is final: a malformed feed fails the check rather than leading
    // to the next endpoint.
    return read_feed(answer->body, current, platform);
  }
  return std::unexpected(std::string(kFeedUnreachable) + last_failure);
}

}  // namespace app_lib::commands::release_feed
