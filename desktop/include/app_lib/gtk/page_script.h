// Runs async JavaScript in the window's page and hands back its outcome as
// JSON text: {"ok": value} (undefined as null), or {"error": text} when the
// script throws, its promise rejects or the web view fails it. Main thread;
// `done` runs on the main loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

namespace app_lib::gtk {

// `body` is the body of an async function: it may `await` and `return`.
void run_page_script(WebKitWebView* view, std::string_view body, std::function<void(std::string json)> done);

}  // namespace app_lib::gtk
