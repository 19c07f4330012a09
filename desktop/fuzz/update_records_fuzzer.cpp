// Any bytes into the readers of what an update server sends: the release
// feed, version texts, minisign key and signature files, and the check of a
// signature that reads. A value or an error comes out, never a crash, and a
// feed never offers a release that is not newer than the running version.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <sodium.h>

#include "app_lib/commands/minisign.h"
#include "app_lib/commands/release_feed.h"

namespace {

namespace commands = app_lib::commands;
namespace feed = app_lib::commands::release_feed;
constexpr std::string_view kCurrent = "1.0.10";

void check_feed(std::string_view body) {
  auto release = feed::read_feed(body, kCurrent);
  if (!release || !*release) return;
  if (feed::is_newer((*release)->version, kCurrent) != true) {
    std::fprintf(stderr, "feed offers %s, not newer than %s\n", (*release)->version.c_str(), kCurrent.data());
    std::abort();
  }
}

// The two halves around the first line break, as candidate and current.
void check_versions(std::string_view body) {
  const auto cut = body.find('\n');
  if (cut == std::string_view::npos) {
    (void)feed::is_newer(body, kCurrent);
    return;
  }
  const auto a = body.substr(0, cut);
  const auto b = body.substr(cut + 1);
  const auto forward = feed::is_newer(a, b);
  const auto backward = feed::is_newer(b, a);
  if (forward == true && backward == true) {
    std::fprintf(stderr, "each of two versions is newer than the other\n");
    std::abort();
  }
}

void check_signature(std::string_view body) {
  if (auto key = commands::minisign::parse_public_key(body)) {
    commands::minisign::Signature signature;
    signature.key_id = key->key_id;
    (void)commands::minisign::verify(body, signature, *key);
  }
  auto signature = commands::minisign::parse_signature(body);
  if (!signature) return;
  // A key of the signature's own id, so the check reaches the signatures;
  // its secret half is thrown away, so nothing the fuzzer makes can match.
  static const commands::minisign::PublicKey fixed = [] {
    commands::minisign::PublicKey made;
    std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    if (sodium_init() < 0 || crypto_sign_seed_keypair(made.key.data(), secret.data(), seed.data()) != 0) std::abort();
    return made;
  }();
  commands::minisign::PublicKey key = fixed;
  key.key_id = signature->key_id;
  if (commands::minisign::verify(body, *signature, key)) {
    std::fprintf(stderr, "a signature of no key verifies\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  check_feed(body);
  check_versions(body);
  check_signature(body);
  return 0;
}
