// The appliers propagate errors with the shared TRY/LET macros.
#pragma once

#include "calyra_core/try.h"
