/*
 * Runs a JavaScript body in a web view and hands its outcome to a callback as JSON text, with the
 * value under "ok" or the failure text under "error".
 */
#include "app_lib/gtk/page_script.h"

#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace app_lib::gtk {

void run_page_script(WebKitWebView* view, std::string_view body, std::function<void(std::string json)> done) {
  // The newline after the body ends a trailing // comment there, which would otherwise swallow the
  // closing braces. JSON.stringify drops undefined members, so undefined becomes null to keep the
  // "ok" key.
  std::string function = fmt::format(
      "try {{ const value = await (async () => {{ {} \n}})();"
      " return JSON.stringify({{ok: value === undefined ? null : value}}); }}"
      " catch (error) {{ return JSON.stringify({{error: typeof error === 'string' ? error : String(error)}}); }}",
      body);
  // The C callback carries only a pointer, so the function lives on the heap until the unique_ptr
  // below frees it.
  auto* callback = new std::function<void(std::string)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, function.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::string)>> done(static_cast<std::function<void(std::string)>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (error) {
          std::string text = nlohmann::json{{"error", std::string("script failed: ") + error->message}}.dump();
          g_error_free(error);
          return (*done)(std::move(text));
        }
        char* text = jsc_value_to_string(value);
        std::string json = text ? text : "{\"ok\":null}";
        g_free(text);
        g_object_unref(value);
        (*done)(std::move(json));
      },
      callback);
}

}  // namespace app_lib::gtk
