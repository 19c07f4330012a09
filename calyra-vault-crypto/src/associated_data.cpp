/*
 * Builds the text that ties a sealed value to its place: label, vault uuid, a colon, then a slot
 * tag or member uuid. Opening rebuilds the same text, so changing one byte of it makes values
 * already stored unreadable.
 */
#include "calyra_vault_crypto/associated_data.h"

namespace calyra_vault_crypto {
namespace {

std::string join(std::string_view label, std::string_view vault_uuid, std::string_view last) {
  std::string ad;
  ad.reserve(label.size() + vault_uuid.size() + 1 + last.size());
  ad.append(label).append(vault_uuid).append(":").append(last);
  return ad;
}

}  // namespace

std::string key_wrap_associated_data(std::string_view vault_uuid, KeySlot slot) {
  return join(kKeyWrapLabel, vault_uuid,
              slot == KeySlot::Password ? kPasswordSlotTag : kRecoverySlotTag);
}

std::string blob_associated_data(std::string_view vault_uuid, std::string_view member_uuid) {
  return join(kBlobLabel, vault_uuid, member_uuid);
}

}  // namespace calyra_vault_crypto
