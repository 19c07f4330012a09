/*
 * Finds which module the command line asks for, reading the arguments from /proc/self/cmdline and
 * accepting only names listed in kModules.
 */
#include "app_lib/commands/cli_module.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

namespace app_lib::commands {

namespace {

constexpr std::string_view kFlag = "--module";
constexpr std::array<std::string_view, 8> kModules = {"todo",    "notes",   "email",    "agenda",
                                                      "reading", "history", "calendar", "projects"};

bool is_allowed(std::string_view name) {
  for (auto module : kModules) {
    if (name == module) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> cli_module_from(std::span<const std::string> args) {
  std::optional<std::string_view> candidate;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == kFlag) {
      if (i + 1 < args.size()) candidate = args[i + 1];
    } else if (arg.starts_with(kFlag) && arg.size() > kFlag.size() && arg[kFlag.size()] == '=') {
      candidate = arg.substr(kFlag.size() + 1);
    }
  }
  if (!candidate || !is_allowed(*candidate)) return std::nullopt;
  // The candidate is a view into args, so the answer is a copy that can outlive them.
  return std::string(*candidate);
}

std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  if (!file) return {};
  std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < text.size()) {
    // Each argument ends in a NUL, so "app\0--module\0todo\0" gives three; an empty argument
    // between two NULs is kept.
    auto end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    args.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return args;
}

std::optional<std::string> cli_module() {
  auto args = process_arguments();
  return cli_module_from(args);
}

}  // namespace app_lib::commands
