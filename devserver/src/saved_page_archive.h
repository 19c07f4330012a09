// The stand-in server's "archive" of a saved web page. It never fetches the
// page (it reaches nothing beyond 127.0.0.1): the archive is a small MHTML
// document that names the page's title and address.
#pragma once

#include <string>
#include <string_view>

namespace devserver {

std::string placeholder_archive(std::string_view title, std::string_view url);

}  // namespace devserver
