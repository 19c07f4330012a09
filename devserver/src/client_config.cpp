/*
 * Carries the settings a client needs to reach the server, as JSON text and as a file. to_json and
 * parse_client_config are the two directions of one format, and write_client_config stores the
 * output of the first. server_config maps the same settings to the application's own configuration
 * type.
 */
#include "devserver/client_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "calyra_core/json/reader.h"
#include "calyra_core/json/writer.h"

namespace devserver {

namespace json = calyra_core::json;

calyra_app_shared::ServerConfig ClientConfig::server_config() const {
  calyra_app_shared::ServerConfig config;
  // Without https the default configuration is returned and the pins are not looked at. https()
  // must hold only when pinned_host is set, because the next line dereferences it.
  if (!https()) return config;
  config.pinned_hosts = {*pinned_host};
  config.pinned_spki_sha256_b64 = {spki_pin.value_or("")};
  config.trust_roots_pem = trust_anchor_pem.value_or("");
  config.signing_pubkey_b64 = signing_pubkey_b64.value_or("");
  if (resolve) config.resolve_overrides = {*resolve};
  return config;
}

// The member names must match the table in parse_client_config, which spells them out separately.
std::string to_json(const ClientConfig& c) {
  json::Writer out;
  out.begin_object()
      .member("base_url", c.base_url)
      .member("pinned_host", c.pinned_host)
      .member("spki_pin", c.spki_pin)
      .member("trust_anchor_pem", c.trust_anchor_pem)
      .member("signing_pubkey_b64", c.signing_pubkey_b64)
      .member("resolve", c.resolve)
      .end_object();
  return out.take();
}

json::Result<ClientConfig> parse_client_config(std::string_view text) {
  static constexpr json::Field kFields[] = {
      {"base_url", json::Need::Required},          {"pinned_host", json::Need::Optional},
      {"spki_pin", json::Need::Optional},          {"trust_anchor_pem", json::Need::Optional},
      {"signing_pubkey_b64", json::Need::Optional}, {"resolve", json::Need::Optional},
  };
  return json::parse_struct<ClientConfig>(
      text, {"ClientConfig", kFields}, [](ClientConfig& c, std::size_t index, json::Reader& in) -> json::Result<void> {
        switch (index) {
          case 0: return json::assign(c.base_url, in.read_string());
          case 1: return json::assign_optional(c.pinned_host, in, &json::Reader::read_string);
          case 2: return json::assign_optional(c.spki_pin, in, &json::Reader::read_string);
          case 3: return json::assign_optional(c.trust_anchor_pem, in, &json::Reader::read_string);
          case 4: return json::assign_optional(c.signing_pubkey_b64, in, &json::Reader::read_string);
          default: return json::assign_optional(c.resolve, in, &json::Reader::read_string);
        }
      });
}

// The result is the reason for a failure, so none means the whole text was written.
std::optional<std::string> write_client_config(const std::filesystem::path& file, const ClientConfig& config) {
  const std::string text = to_json(config);
  // A file created here gets at most owner read and write; an existing one is emptied first.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::string(std::strerror(errno));
  std::size_t written = 0;
  // One write may take fewer bytes than asked. Of 500 bytes, a first call that takes 300 leaves
  // written at 300, and the next call asks for the remaining 200.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      // A signal arrived before anything was written, so the same range is tried again.
      if (errno == EINTR) continue;
      // Copied before close, which may change errno.
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return reason;
    }
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace devserver
