// Certificates made at run time: a root authority and the server
// certificates it issues, for the stand-in server's HTTPS and for loopback
// test servers. Nothing is written to disk here.
//
// OpenSSL failures while making a key or a certificate mean the library is
// broken; they throw std::runtime_error, which the callers (start-up and
// tests) do not catch.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace devserver {

using KeyPtr = std::shared_ptr<EVP_PKEY>;
using CertPtr = std::shared_ptr<X509>;

// A fresh P-256 key.
KeyPtr new_ec_key();

struct Authority {
  KeyPtr key;
  CertPtr cert;

  // A self-signed root, valid from an hour ago for a day.
  static Authority create(const std::string& common_name);
  std::string pem() const;
};

struct ServerCert {
  KeyPtr key;
  CertPtr cert;

  std::string der() const;
  std::string pem() const;
  std::string key_pem() const;
  // Standard base64 of SHA-256 over the DER SubjectPublicKeyInfo: the pin.
  std::string spki_pin() const;
};

// A server certificate for the names (DNS names, or IP addresses written
// "IP:127.0.0.1"), valid from an hour ago for a day, or expired a day ago.
ServerCert issue_server_cert(const Authority& ca, const std::vector<std::string>& names,
                             bool expired = false);

}  // namespace devserver
