// The response signer lives with the stand-in server; the tests keep their
// name for it.
#pragma once

#include "devserver/signer.h"

namespace calyra_app_shared::testing {

using TestSigner = devserver::Signer;

}  // namespace calyra_app_shared::testing
