// Certificates made at test time: a root authority and server certificates
// it issues, for loopback HTTPS servers.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

namespace calyra_app_shared::testing {

using KeyPtr = std::shared_ptr<EVP_PKEY>;
using CertPtr = std::shared_ptr<X509>;

KeyPtr new_ec_key();

struct TestCa {
  KeyPtr key;
  CertPtr cert;

  static TestCa create(const std::string& common_name);
  std::string pem() const;
};

struct ServerCert {
  KeyPtr key;
  CertPtr cert;

  std::string der() const;
  // Standard base64 of SHA-256 over the DER SubjectPublicKeyInfo.
  std::string spki_pin() const;
};

// A server certificate for the names (DNS names, or IP addresses written
// "IP:127.0.0.1"), valid from an hour ago for a day, or expired a day ago.
ServerCert issue_server_cert(const TestCa& ca, const std::vector<std::string>& names,
                             bool expired = false);

}  // namespace calyra_app_shared::testing
