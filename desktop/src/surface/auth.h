// The sign-in commands.
#pragma once

#include "surface/command_row.h"

namespace app_lib::surface {

inline constexpr CommandRow kAuthRows[] = {
    async_row<kNotInThisBuild>("login", str("email"), str("password")),
    async_row<kNotInThisBuild>("logout"),
    async_row<kNotInThisBuild>("register", str("email"), str("password")),
    async_row<kNotInThisBuild>("current_auth"),
    async_row<kNotInThisBuild>("verify_email", str("token")),
    async_row<kNotInThisBuild>("resend_verification"),
    async_row<kNotInThisBuild>("request_password_reset", str("email")),
    async_row<kNotInThisBuild>("reset_password", str("token"), str("newPassword")),
};

}  // namespace app_lib::surface
