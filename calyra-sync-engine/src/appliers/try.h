// The appliers' error propagation: TRY and LET (calyra_core/try.h).
#pragma once

#include "calyra_core/try.h"
