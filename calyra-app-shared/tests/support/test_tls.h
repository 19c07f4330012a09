// The certificate maker lives with the stand-in server; the transport tests
// keep their names for it.
#pragma once

#include "devserver/tls_cert.h"

namespace calyra_app_shared::testing {

using devserver::CertPtr;
using devserver::issue_server_cert;
using devserver::KeyPtr;
using devserver::new_ec_key;
using devserver::ServerCert;
using TestCa = devserver::Authority;

}  // namespace calyra_app_shared::testing
