// Builds small MHTML archives for the tests.
#pragma once

#include <string>
#include <vector>

namespace calyra_mhtml::testing {

struct Part {
  std::string headers;  // header lines, each ending in "\r\n"
  std::string body;
};

// A multipart/related message of the parts; extra_params are appended to
// its Content-Type (e.g. "; start=\"<a@x>\"").
inline std::string related(const std::vector<Part>& parts, const std::string& extra_params = "") {
  std::string out = "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"BOUNDARY\"" + extra_params +
                    "\r\n\r\n";
  for (const auto& p : parts) out += "--BOUNDARY\r\n" + p.headers + "\r\n" + p.body + "\r\n";
  return out + "--BOUNDARY--\r\n";
}

inline Part html(const std::string& location, const std::string& body, const std::string& more = "") {
  return {"Content-Type: text/html\r\n" + (location.empty() ? "" : "Content-Location: " + location + "\r\n") + more,
          body};
}

inline Part css(const std::string& location, const std::string& body, const std::string& more = "") {
  return {"Content-Type: text/css\r\nContent-Location: " + location + "\r\n" + more, body};
}

// An image whose body is base64 of the bytes "\0\1\2" ("AAEC").
inline Part image(const std::string& location, const std::string& more = "") {
  return {"Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n" +
              (location.empty() ? "" : "Content-Location: " + location + "\r\n") + more,
          "AAEC"};
}

inline constexpr const char* kImageUri = "data:image/png;base64,AAEC";

}  // namespace calyra_mhtml::testing
