/*
 * Reads a GInputStream to its end in blocking reads of up to 16384 bytes, returning the bytes
 * gathered or, on a failed read, just the error text.
 */
#include "app_lib/gtk/input_stream.h"

namespace app_lib::gtk {

std::expected<std::vector<std::uint8_t>, std::string> read_to_end(GInputStream* stream) {
  std::vector<std::uint8_t> body;
  std::uint8_t chunk[16384];
  for (;;) {
    GError* error = nullptr;
    const gssize got = g_input_stream_read(stream, chunk, sizeof chunk, nullptr, &error);
    if (got < 0) {
      std::string text = error ? error->message : "the stream could not be read";
      if (error) g_error_free(error);
      return std::unexpected(std::move(text));
    }
    // Zero bytes means end of stream; a short read does not.
    if (got == 0) return body;
    body.insert(body.end(), chunk, chunk + got);
  }
}

}  // namespace app_lib::gtk
