/*
 * Creates a throwaway certificate authority and server certificates signed by it, all in memory
 * through OpenSSL, and exports them as PEM, DER or a public key pin. Authority::create comes
 * first, and issue_server_cert then takes its name, key and key identifier from that authority.
 * Both start from new_cert, add the extensions and sign last, because the signature covers
 * everything set before it. Failures in key generation, extensions and signing surface as
 * std::runtime_error.
 */
#include "devserver/tls_cert.h"

#include <openssl/pem.h>
#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <stdexcept>

#include "calyra_core/base64.h"

namespace devserver {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate: ") + what);
}

// The context names issuer and subject so that OpenSSL can work out values such as "hash" and
// "keyid" from their keys. X509_add_ext stores its own copy, at the end for -1, so the extension
// made here must be freed.
void add_extension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Both times are offsets in seconds from now, negative for the past. The result has no issuer and
// no signature yet; the caller must supply both. The atomic counter gives certificates made in one
// process different serial numbers, even across threads.
CertPtr new_cert(EVP_PKEY* key, const std::string& common_name, long not_before, long not_after) {
  static std::atomic<long> serial = 1;
  CertPtr cert(X509_new(), &X509_free);
  // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), not_before);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), not_after);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0);
  return cert;
}

std::string join_names(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ',';
    out += name.starts_with("IP:") ? name : "DNS:" + name;
  }
  return out;
}

}  // namespace

KeyPtr new_ec_key() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), &EVP_PKEY_free);
  check(key != nullptr, "key");
  return key;
}

Authority Authority::create(const std::string& common_name) {
  Authority ca{new_ec_key(), nullptr};
  // Valid from an hour ago to a day ahead, so a peer whose clock runs slightly behind still
  // accepts it.
  ca.cert = new_cert(ca.key.get(), common_name, -3600, 86400);
  // Issuer and subject are the same name, and the certificate is signed with its own key below: it
  // is a self-signed root.
  X509_set_issuer_name(ca.cert.get(), X509_get_subject_name(ca.cert.get()));
  add_extension(ca.cert.get(), ca.cert.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.cert.get(), ca.cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must be present before server certificates are issued, since their "keyid" extension copies
  // this identifier from the authority.
  add_extension(ca.cert.get(), ca.cert.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.cert.get(), ca.key.get(), EVP_sha256()) > 0, "sign");
  return ca;
}

std::string Authority::pem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_X509(bio.get(), cert.get());
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  // The data pointer leads into the BIO's own buffer, so the bytes are copied out before the BIO
  // is freed on return.
  return std::string(data, static_cast<std::size_t>(length));
}

// Needs at least one name, since the first becomes the common name; all of them go into the
// alternative names. An expired certificate runs from three days ago to one day ago and is
// otherwise built and signed the same way, so a client's refusal comes down to the dates.
ServerCert issue_server_cert(const Authority& ca, const std::vector<std::string>& names, bool expired) {
  ServerCert out{new_ec_key(), nullptr};
  out.cert = expired ? new_cert(out.key.get(), names.front(), -3 * 86400, -86400)
                     : new_cert(out.key.get(), names.front(), -3600, 86400);
  X509_set_issuer_name(out.cert.get(), X509_get_subject_name(ca.cert.get()));
  add_extension(out.cert.get(), ca.cert.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(out.cert.get(), ca.cert.get(), NID_key_usage, "critical,digitalSignature");
  add_extension(out.cert.get(), ca.cert.get(), NID_ext_key_usage, "serverAuth");
  add_extension(out.cert.get(), ca.cert.get(), NID_subject_alt_name, join_names(names).c_str());
  add_extension(out.cert.get(), ca.cert.get(), NID_authority_key_identifier, "keyid");
  check(X509_sign(out.cert.get(), ca.key.get(), EVP_sha256()) > 0, "sign");
  return out;
}

std::string ServerCert::der() const {
  unsigned char* data = nullptr;
  // Given a null pointer, i2d_X509 allocates the buffer itself, which is why it is released with
  // OPENSSL_free once copied.
  const int length = i2d_X509(cert.get(), &data);
  std::string out(reinterpret_cast<char*>(data), static_cast<std::size_t>(length));
  OPENSSL_free(data);
  return out;
}

// Borrows Authority's PEM writer, which reads only the certificate.
std::string ServerCert::pem() const { return Authority{key, cert}.pem(); }

std::string ServerCert::key_pem() const {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  // No cipher and no passphrase are passed, so the private key is written unencrypted.
  PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// Base64 of the SHA-256 over the encoded public key with its algorithm. It depends on the key
// alone, so another certificate for the same key would have the same pin.
std::string ServerCert::spki_pin() const {
  unsigned char* spki = nullptr;
  const int length = i2d_PUBKEY(key.get(), &spki);
  std::uint8_t digest[SHA256_DIGEST_LENGTH];
  SHA256(spki, static_cast<std::size_t>(length), digest);
  OPENSSL_free(spki);
  return calyra_core::base64::encode(digest);
}

}  // namespace devserver
