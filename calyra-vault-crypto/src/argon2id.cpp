#include "argon2id.h"

#include <argon2.h>

namespace calyra_vault_crypto::detail {
namespace {

// libargon2 takes non-const pointers but only writes through them when asked
// to clear the inputs, which we never ask.
std::uint8_t* mutable_ptr(std::span<const std::uint8_t> s) {
  return s.empty() ? nullptr : const_cast<std::uint8_t*>(s.data());
}

std::uint32_t size32(std::span<const std::uint8_t> s) { return static_cast<std::uint32_t>(s.size()); }

}  // namespace

calyra::expected<void, std::string> argon2id(const Argon2idInput& in, std::span<std::uint8_t> tag) {
  argon2_context ctx{};
  ctx.out = tag.data();
  ctx.outlen = static_cast<std::uint32_t>(tag.size());
  ctx.pwd = mutable_ptr(in.password);
  ctx.pwdlen = size32(in.password);
  ctx.salt = mutable_ptr(in.salt);
  ctx.saltlen = size32(in.salt);
  ctx.secret = mutable_ptr(in.secret);
  ctx.secretlen = size32(in.secret);
  ctx.ad = mutable_ptr(in.associated_data);
  ctx.adlen = size32(in.associated_data);
  ctx.t_cost = in.passes;
  ctx.m_cost = in.m_kib;
  ctx.lanes = in.lanes;
  // The lanes are computed one after another on the calling thread: callers
  // hold the database slot while deriving and expect no threads of ours.
  ctx.threads = 1;
  ctx.version = ARGON2_VERSION_13;
  ctx.flags = ARGON2_DEFAULT_FLAGS;
  // libargon2 wipes its working memory before freeing it.
  const int rc = argon2_ctx(&ctx, Argon2_id);
  if (rc != ARGON2_OK) return calyra::unexpected(std::string(argon2_error_message(rc)));
  return {};
}

}  // namespace calyra_vault_crypto::detail
