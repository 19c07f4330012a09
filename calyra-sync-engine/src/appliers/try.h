// The appliers propagate errors with the data core's TRY and LET.
#pragma once

#include "calyra_core/try.h"
