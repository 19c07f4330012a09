/*
 * Writes KdfParams as a compact JSON object and reads it back through the shared reader. Only the
 * shape and the integer range are checked here; the cost limits and the algorithm name are left to
 * check_kdf_params, so a record with unusable costs still reads.
 */
#include "calyra_vault_crypto/kdf_params_json.h"

#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"

namespace calyra_vault_crypto {
namespace {

namespace json = calyra_core::json;

// Field order is the order of the written text, of the array form and of the
// missing-field tests.
constexpr json::Field kKdfParamsFields[] = {
    {"algo", json::Need::Defaulted},
    {"m_kib", json::Need::Required},
    {"t", json::Need::Required},
    {"p", json::Need::Required},
};
constexpr json::Shape kKdfParamsShape{"KdfParams", kKdfParamsFields};

// The index is a position in kKdfParamsFields, so these cases must follow that table's order; the
// default case takes index 3, p.
json::Result<void> read_field(KdfParams& params, std::size_t index, json::Reader& in) {
  switch (index) {
    case 0:
      return json::assign(params.algo, in.read_string());
    case 1:
      return json::assign(params.m_kib, in.read_u32());
    case 2:
      return json::assign(params.t, in.read_u32());
    default:
      return json::assign(params.p, in.read_u32());
  }
}

}  // namespace

std::string kdf_params_to_json(const KdfParams& params) {
  json::Writer out;
  out.begin_object()
      .member("algo", params.algo)
      .key("m_kib").unsigned_integer(params.m_kib)
      .key("t").unsigned_integer(params.t)
      .key("p").unsigned_integer(params.p)
      .end_object();
  return out.take();
}

json::Result<KdfParams> kdf_params_from_json(std::string_view text) {
  return json::parse(text, [](json::Reader& in) -> json::Result<KdfParams> {
    // Only algo may be absent, so its default is set beforehand and stays unless the text has one.
    // The zeros never reach a caller: the other three fields are required, and a missing one fails
    // the read.
    KdfParams params{default_algo(), 0, 0, 0};
    auto read = in.read_struct(kKdfParamsShape, [&](std::size_t index, json::Reader& field) {
      return read_field(params, index, field);
    });
    if (!read) return calyra::unexpected(std::move(read.error()));
    return params;
  });
}

}  // namespace calyra_vault_crypto
