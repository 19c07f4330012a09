/*
 * Unpacks one Brotli-compressed asset in a single call, into a buffer sized from the length
 * recorded with it.
 */
#include "app_lib/shell/assets.h"

#include <brotli/decode.h>

namespace app_lib::shell {

std::expected<std::vector<std::uint8_t>, std::string> decode_asset(const Asset& asset) {
  std::vector<std::uint8_t> out(asset.decoded_size);
  std::uint8_t scratch = 0;  // brotli wants a buffer even for an empty file
  std::size_t produced = out.size();
  auto result = BrotliDecoderDecompress(asset.stored.size(), asset.stored.data(), &produced,
                                        out.empty() ? &scratch : out.data());
  // `produced` went in as the buffer's capacity and comes back as the bytes written, so a short
  // result fails too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || produced != asset.decoded_size)
    return std::unexpected("asset " + std::string(asset.path) + " does not decode");
  return out;
}

}  // namespace app_lib::shell
