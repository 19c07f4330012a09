// The associated data that binds each sealed value to its vault and role, so
// that a wrapped key or a blob copied to another vault, another member or the
// other key slot fails to open.
//
//   key wrapped under the password:       kKeyWrapLabel + vault uuid + ":" + kPasswordSlotTag
//   key wrapped under the recovery code:  kKeyWrapLabel + vault uuid + ":" + kRecoverySlotTag
//   sealed member blob:                   kBlobLabel + vault uuid + ":" + member entity uuid
//
// These texts are part of the stored data: every build that opens the same
// vaults must use them unchanged. A test pins them with a fixed vector.
#pragma once

#include <string>
#include <string_view>

namespace calyra_vault_crypto {

inline constexpr std::string_view kKeyWrapLabel = "calyra-vault-keywrap-v1:";
inline constexpr std::string_view kBlobLabel = "calyra-vault-blob-v1:";
inline constexpr std::string_view kPasswordSlotTag = "password";
inline constexpr std::string_view kRecoverySlotTag = "recovery";

// The two key slots of a vault.
enum class KeySlot { Password, RecoveryCode };

std::string key_wrap_associated_data(std::string_view vault_uuid, KeySlot slot);
std::string blob_associated_data(std::string_view vault_uuid, std::string_view member_uuid);

}  // namespace calyra_vault_crypto
