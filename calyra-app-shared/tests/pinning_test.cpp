/*
 * Exercises the checks behind TLS key pinning: which host names are pinned, whether a DER
 * certificate's public key matches one of a set of pins, and how a transport failure carrying the
 * mismatch marker turns into its own kind of ApiError. The certificates come from a test CA at run
 * time, so the pins are computed from the leaf instead of being written down.
 */
#include "calyra_app_shared/pinning.h"

#include <gtest/gtest.h>

#include "support/test_tls.h"

namespace calyra_app_shared::pinning {
namespace {

using testing::issue_server_cert;
using testing::TestCa;

TEST(IsPinnedHostTest, ExactNamesIgnoringAsciiCase) {
  const std::vector<std::string> hosts = {"api.example.net", "sync.example.net"};
  EXPECT_TRUE(is_pinned_host("api.example.net", hosts));
  EXPECT_TRUE(is_pinned_host("SYNC.Example.NET", hosts));
  // The whole name has to match: a trailing dot, an extra label in front or the bare parent domain
  // makes a different name.
  EXPECT_FALSE(is_pinned_host("api.example.net.", hosts));
  EXPECT_FALSE(is_pinned_host("x.api.example.net", hosts));
  EXPECT_FALSE(is_pinned_host("example.net", hosts));
  EXPECT_FALSE(is_pinned_host("", hosts));
  // Only ASCII letters fold: the Kelvin sign is not "k".
  EXPECT_FALSE(is_pinned_host("\u212Aey.example.net", std::vector<std::string>{"key.example.net"}));
}

TEST(SpkiPinMatchesTest, DigestOfTheSubjectPublicKeyInfo) {
  const TestCa ca = TestCa::create("pin test root");
  const auto leaf = issue_server_cert(ca, {"api.example.net"});
  // Same CA and same host name as leaf, so only the key tells the two pins apart.
  const auto other = issue_server_cert(ca, {"api.example.net"});
  const std::string pin = leaf.spki_pin();
  const std::string der = leaf.der();

  EXPECT_TRUE(spki_pin_matches(der, std::vector<std::string>{pin}));
  EXPECT_TRUE(spki_pin_matches(der, std::vector<std::string>{other.spki_pin(), pin}));
  EXPECT_FALSE(spki_pin_matches(der, std::vector<std::string>{other.spki_pin()}));
  EXPECT_FALSE(spki_pin_matches(der, std::vector<std::string>{}));
  // An unusable first pin is skipped; the second still matches.
  EXPECT_TRUE(spki_pin_matches(der, std::vector<std::string>{"not base64", pin}));
  // "AAAA" is valid base64 but decodes to three bytes, too short for a digest, and the search
  // still goes on to the second pin.
  EXPECT_TRUE(spki_pin_matches(der, std::vector<std::string>{"AAAA", pin}));
  // The pin without its padding is not standard base64.
  EXPECT_FALSE(spki_pin_matches(der, std::vector<std::string>{pin.substr(0, 43)}));
  EXPECT_FALSE(spki_pin_matches("not a certificate", std::vector<std::string>{pin}));
  EXPECT_FALSE(spki_pin_matches(der.substr(0, der.size() / 2), std::vector<std::string>{pin}));
}

TEST(PinMismatchMessageTest, MarkerAnywhereInTheChain) {
  EXPECT_TRUE(is_pin_mismatch("tls: qiro-spki-pin-mismatch: server key is not in the pin set"));
  EXPECT_FALSE(is_pin_mismatch("qiro-spki-pin"));

  // The marker sits in the second cause and not in the top message, so the causes have to be
  // searched too.
  const api::Failure pinned{"error sending request", {"handshake failed", std::string(kPinMismatchText)}};
  const api::ApiError reported = pin_mismatch_message(pinned);
  ASSERT_TRUE(reported.is<api::ServerAuthFailure>());
  EXPECT_EQ(reported.display(),
            "server failed a security check: the server's TLS key does not match the pinned key");

  const api::Failure plain{"error sending request", {"connection refused"}};
  const api::ApiError unchanged = pin_mismatch_message(plain);
  ASSERT_TRUE(unchanged.is<api::Failure>());
  EXPECT_EQ(unchanged.get<api::Failure>()->causes, plain.causes);
  EXPECT_EQ(unchanged.display(), "error sending request");
}

}  // namespace
}  // namespace calyra_app_shared::pinning
