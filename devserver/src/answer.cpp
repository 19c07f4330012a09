#include "answer.h"

#include "calyra_core/json/writer.h"

namespace devserver {

Answer::Answer(const calyra_core::CoreError& e) : Answer(error_answer(500, e.display())) {}

Answer::Answer(const calyra_core::json::Error& e) : Answer(error_answer(400, e.display())) {}

Answer error_answer(int status, std::string_view message) {
  calyra_core::json::Writer out;
  out.begin_object().member("error", message).end_object();
  return Answer(status, out.take());
}

Answer coded_error(int status, std::string_view message, std::string_view code) {
  calyra_core::json::Writer out;
  out.begin_object().member("error", message).member("code", code).end_object();
  return Answer(status, out.take());
}

Answer json_answer(std::string body) { return Answer(200, std::move(body)); }

Answer empty_object() { return Answer(200, "{}"); }

}  // namespace devserver
