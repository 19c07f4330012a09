// The route table: method, path template, whether a signed-in user is
// needed, and the handler. A path that matches no template is 404; a path
// that matches one under another method is 405.
#pragma once

#include <httplib.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "answer.h"

namespace devserver {

struct Call {
  const httplib::Request& http;
  std::vector<std::string> params;  // the template's {…} parts, in order, decoded
  std::string user_id;              // set for routes that need a user
  std::string access_token_id;      // "jti" of the token used
};

using Handler = std::function<Reply(Call&)>;

// Admin: a signed-in user whom the server counts as an administrator;
// anyone else signed in is refused with 403.
enum class Access { Public, User, Admin };

struct Route {
  std::string method;
  std::string templ;  // "/api/saved_pages/{uuid}/content"
  Access access;
  Handler handler;
  std::regex pattern;
};

class Router {
 public:
  void add(std::string method, std::string templ, Access access, Handler handler);

  struct Match {
    const Route* route = nullptr;     // null: no route for this method
    bool path_known = false;          // some route has this path
    std::vector<std::string> params;
  };
  Match match(const std::string& method, const std::string& path) const;

 private:
  std::vector<Route> routes_;
};

}  // namespace devserver
