// The sign-in commands.
#pragma once

#include "app_lib/commands/auth.h"
#include "app_lib/commands/account.h"
#include "surface/command_row.h"

namespace app_lib::surface {

// Binds the sign-in commands to their bodies as tasks on the managed state's runtime. Key order
// must match the body's parameters: email and password are both strings, so swapping them would
// still compile. The body is named register_ because register is a C++ keyword, while callers
// still send "register".
inline constexpr CommandRow kAuthRows[] = {
    async_row<&commands::login>("login", str("email"), str("password")),
    async_row<&commands::logout>("logout"),
    async_row<&commands::register_>("register", str("email"), str("password")),
    async_row<&commands::current_auth>("current_auth"),
    async_row<&commands::verify_email>("verify_email", str("token")),
    async_row<&commands::resend_verification>("resend_verification"),
    async_row<&commands::request_password_reset>("request_password_reset", str("email")),
    async_row<&commands::reset_password>("reset_password", str("token"), str("newPassword")),
};

}  // namespace app_lib::surface
