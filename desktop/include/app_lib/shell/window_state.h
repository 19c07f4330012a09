// The saved state of the window, kept in ".window-state.json" in the app
// config folder and put back when the window is made.
//
// Six things are kept: size, position, maximized, visible, decorations and
// fullscreen. The file maps window labels to their state:
//   {"main": {"width": 800, "height": 600, "x": 10, "y": 20,
//             "maximized": false, "visible": true, "decorated": true,
//             "fullscreen": false}}
// Size and position are the window's last normal (not maximized, not
// fullscreen) ones, in logical pixels. A file that cannot be read or parsed,
// or an entry with a wrong type, is ignored as a whole: the window opens with
// its configured defaults. Saving writes a temporary file and renames it, so
// a crash never leaves half a file. Nothing here depends on GTK.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app_lib::shell {

inline constexpr std::string_view kWindowStateFile = ".window-state.json";

struct WindowState {
  int width = 0;
  int height = 0;
  std::optional<int> x, y;  // absent where the window system hides positions (Wayland)
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowState&) const = default;
};

// The state of window `label` in the file's text, or nothing.
std::optional<WindowState> parse_window_state(std::string_view text, std::string_view label);

// Reads the state of `label` from `file`; nothing when absent or unreadable.
std::optional<WindowState> load_window_state(const std::filesystem::path& file, std::string_view label);

// Writes `state` as the entry of `label`, keeping other labels' entries of a
// readable file (not of one nested far deeper than any state, which starts
// afresh), atomically. The error is the system's text.
std::expected<void, std::string> save_window_state(const std::filesystem::path& file, std::string_view label,
                                                   const WindowState& state);

}  // namespace app_lib::shell
