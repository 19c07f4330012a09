#include "calyra_vault_crypto/kdf_params_json.h"

#include <gtest/gtest.h>

namespace calyra_vault_crypto {
namespace {

TEST(KdfParamsJson, WritesCompactTextInFieldOrder) {
  EXPECT_EQ(kdf_params_to_json(KdfParams::defaults()), R"({"algo":"argon2id","m_kib":19456,"t":2,"p":1})");
  EXPECT_EQ(kdf_params_to_json({"a\"b\\c\n", 4294967295u, 0, 16}),
            R"({"algo":"a\"b\\c\n","m_kib":4294967295,"t":0,"p":16})");
}

}  // namespace
}  // namespace calyra_vault_crypto
