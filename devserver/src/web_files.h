// Files served beside the API: the built web interface at "/" and the
// release feed under "/releases/". Only GET (and HEAD) reach them; paths
// under "/api/" and "/_dev/" never do.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "answer.h"

namespace devserver {

struct WebRoots {
  std::filesystem::path web;       // empty: no interface
  std::filesystem::path releases;  // empty: no feed
};

// The answer for `raw_path` (still percent-encoded, without the query), or
// none when the path is not one these roots serve.
std::optional<Answer> web_file(const WebRoots& roots, const std::string& raw_path);

// The regular file that `raw_relative` (a path below the root, still
// percent-encoded) names, when it lies under the root once links are
// followed; none for anything else.
std::optional<std::filesystem::path> served_file(const std::filesystem::path& root, std::string_view raw_relative);

// The content type of a file by its name's ending.
std::string content_type_of(const std::filesystem::path& file);

}  // namespace devserver
