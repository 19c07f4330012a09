/*
 * Compiles each path template into a regular expression when its route is added, then tries the
 * routes in that same order for every request, so among matching routes with the same method the
 * first added wins.
 */
#include "router.h"

namespace devserver {

void Router::add(std::string method, std::string templ, Access access, Handler handler) {
  // Each {name} matches one path segment; everything else is literal.
  static const std::regex kParam(R"(\{[a-z_]+\})");
  std::string pattern;
  // Yields the literal text and the {name} parts in turn: /a/{id}/b gives /a/, {id} and /b.
  std::sregex_token_iterator it(templ.begin(), templ.end(), kParam, {-1, 0});
  for (; it != std::sregex_token_iterator(); ++it) {
    const std::string part = *it;
    if (part.starts_with("{")) {
      pattern += "([^/]+)";
    } else {
      for (char c : part) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
      }
    }
  }
  routes_.push_back(Route{std::move(method), std::move(templ), access, std::move(handler), std::regex(pattern)});
}

Router::Match Router::match(const std::string& method, const std::string& path) const {
  Match out;
  for (const Route& route : routes_) {
    std::smatch m;
    if (!std::regex_match(path, m, route.pattern)) continue;
    out.path_known = true;
    // Keeps looking, since a later route may have this path under the request's method.
    if (route.method != method) continue;
    out.route = &route;
    for (std::size_t i = 1; i < m.size(); ++i) out.params.push_back(httplib::detail::decode_url(m[i].str(), false));
    return out;
  }
  return out;
}

}  // namespace devserver
