#include "app_lib/shell/window_state.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace app_lib::shell {
namespace {

using nlohmann::json;

std::optional<std::string> read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the value is an integer from `low` to `high`, read as the kind of
// integer it is: an unsigned one past the signed range must not wrap round
// into a small negative number.
bool integer_within(const json& value, std::int64_t low, std::int64_t high) {
  if (!value.is_number_integer()) return false;
  if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) return false;
  const auto number = value.get<std::int64_t>();
  return number >= low && number <= high;
}

bool positive_int(const json& value) { return integer_within(value, 1, 999'999); }

std::optional<int> optional_position(const json& entry, const char* key, bool& ok) {
  auto found = entry.find(key);
  if (found == entry.end() || found->is_null()) return std::nullopt;
  if (!integer_within(*found, -1'000'000, 1'000'000)) {
    ok = false;
    return std::nullopt;
  }
  return found->get<int>();
}

// Far deeper than any entry of the file nests; writing a document back
// recurses once per level, so one nested past this is not kept.
constexpr int kMaxKeptNesting = 64;

// The readable file's document whose other entries a save keeps: an object
// nested no deeper than kMaxKeptNesting, else an empty one.
json kept_document(std::string_view text) {
  bool too_deep = false;
  json document = json::parse(
      text,
      [&too_deep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxKeptNesting) too_deep = true;
        return !too_deep;
      },
      false);
  if (too_deep || !document.is_object()) return json::object();
  return document;
}

json to_json(const WindowState& state) {
  json entry = {{"width", state.width},         {"height", state.height},       {"maximized", state.maximized},
                {"visible", state.visible},     {"decorated", state.decorated}, {"fullscreen", state.fullscreen}};
  entry["x"] = state.x ? json(*state.x) : json(nullptr);
  entry["y"] = state.y ? json(*state.y) : json(nullptr);
  return entry;
}

}  // namespace

std::optional<WindowState> parse_window_state(std::string_view text, std::string_view label) {
  json document = json::parse(text, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  auto found = document.find(std::string(label));
  if (found == document.end() || !found->is_object()) return std::nullopt;
  const json& entry = *found;
  for (const char* key : {"maximized", "visible", "decorated", "fullscreen"})
    if (!entry.contains(key) || !entry[key].is_boolean()) return std::nullopt;
  if (!entry.contains("width") || !entry.contains("height") || !positive_int(entry["width"]) ||
      !positive_int(entry["height"]))
    return std::nullopt;
  WindowState state;
  bool ok = true;
  state.width = entry["width"].get<int>();
  state.height = entry["height"].get<int>();
  state.x = optional_position(entry, "x", ok);
  state.y = optional_position(entry, "y", ok);
  if (!ok || state.x.has_value() != state.y.has_value()) return std::nullopt;
  state.maximized = entry["maximized"].get<bool>();
  state.visible = entry["visible"].get<bool>();
  state.decorated = entry["decorated"].get<bool>();
  state.fullscreen = entry["fullscreen"].get<bool>();
  return state;
}

std::optional<WindowState> load_window_state(const std::filesystem::path& file, std::string_view label) {
  auto text = read_file(file);
  if (!text) return std::nullopt;
  return parse_window_state(*text, label);
}

std::expected<void, std::string> save_window_state(const std::filesystem::path& file, std::string_view label,
                                                   const WindowState& state) {
  json document = json::object();
  if (auto text = read_file(file)) document = kept_document(*text);
  document[std::string(label)] = to_json(state);

  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  if (error) return std::unexpected(error.message());
  auto temporary = file;
  temporary += ".tmp-" + std::to_string(::getpid());
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << document.dump(2) << '\n';
    out.flush();
    written = static_cast<bool>(out);
  }
  if (!written) {
    // A disk that filled part-way would otherwise keep one such file per
    // failed close, each under another process id.
    std::filesystem::remove(temporary, error);
    return std::unexpected("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return std::unexpected("cannot replace " + file.string());
  }
  return {};
}

}  // namespace app_lib::shell
