/*
 * Checks the process-wide store of unlocked vault keys: storing, replacing, copying out, removing
 * and use from several threads. The tests share that store, so they use separate vault ids and
 * remove what they stored.
 */
#include "calyra_vault_crypto/unlocked_keys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "calyra_vault_crypto/wrong_secret.h"
#include "support/bytes.h"

namespace calyra_vault_crypto::vaults {
namespace {

using calyra_vault_crypto::testing::counting_key;

TEST(UnlockedKeys, AFreshProcessHasEveryVaultLocked) {
  EXPECT_FALSE(is_unlocked("never-stored"));
  EXPECT_FALSE(unlocked_key("never-stored").has_value());
  // Removing a vault that was not stored must do no harm.
  remove_key("never-stored");
  EXPECT_FALSE(is_unlocked("never-stored"));
}

TEST(UnlockedKeys, RemembersReplacesAndForgets) {
  remember_key("vault-a", counting_key(1));
  remember_key("vault-b", counting_key(50));
  EXPECT_TRUE(is_unlocked("vault-a"));
  EXPECT_EQ(unlocked_key("vault-a").value(), counting_key(1));

  remember_key("vault-a", counting_key(2));
  EXPECT_EQ(unlocked_key("vault-a").value(), counting_key(2));

  remove_key("vault-a");
  EXPECT_FALSE(is_unlocked("vault-a"));
  EXPECT_FALSE(unlocked_key("vault-a").has_value());
  EXPECT_EQ(unlocked_key("vault-b").value(), counting_key(50));
  remove_key("vault-b");
}

TEST(UnlockedKeys, TheCallerGetsItsOwnCopy) {
  remember_key("vault-c", counting_key(7));
  auto copy = unlocked_key("vault-c").value();
  copy.mutable_bytes()[0] ^= 0xFF;
  EXPECT_EQ(unlocked_key("vault-c").value(), counting_key(7));
  remove_key("vault-c");
}

TEST(UnlockedKeys, ThreadsSeeWholeEntriesOnly) {
  // Writers swap between two keys while readers check that every key they
  // see is one of the two, never a torn mixture.
  const SecretKey a = counting_key(0x10), b = counting_key(0xA0);
  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < 2000; ++i) {
        // At the same i the two writers pick opposite keys, so the entry keeps changing under the
        // readers.
        remember_key("shared", (i + w) % 2 ? a : b);
        // The removals make readers meet a missing entry too, which does not count as torn.
        if (i % 100 == 0) remove_key("shared");
      }
    });
  }
  std::atomic<int> torn{0};
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // The two keys differ in every byte (0x10 to 0x2F against 0xA0 to 0xBF), so a mixture of
        // both equals neither.
        if (auto key = unlocked_key("shared"); key && *key != a && *key != b) ++torn;
        (void)is_unlocked("shared");
      }
    });
  }
  // Joining comes first because the threads use locals of this test by reference and torn is final
  // only once the readers end.
  for (auto& t : threads) t.join();
  EXPECT_EQ(torn.load(), 0);
  remove_key("shared");
}

TEST(WrongSecret, HasItsTexts) {
  EXPECT_EQ(WrongSecret{}.display(), "wrong vault password or recovery code");
  EXPECT_EQ(WrongSecret{}.debug(), "WrongSecret");
}

}  // namespace
}  // namespace calyra_vault_crypto::vaults
