// The application handle of a run without a window (the benchmarks, the
// fuzz targets): it shows nothing and opens nothing, every dialog is
// cancelled, every message box declined, and it knows no folders.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app_lib/commands/app_handle.h"

namespace app_lib::commands {

class HeadlessApp final : public AppHandle {
 public:
  explicit HeadlessApp(AppState& state) : state_(state) {}
  void emit(std::string_view, std::string_view) override {}
  AppState& state() override { return state_; }
  std::expected<void, std::string> open_with_system(std::string_view) override { return {}; }
  std::expected<void, std::string> open_path(const std::filesystem::path&) override { return {}; }
  std::expected<void, std::string> reveal_in_folder(const std::filesystem::path&) override { return {}; }
  std::optional<FileChoice> save_dialog(const SaveDialog&) override { return std::nullopt; }
  std::optional<FileChoice> pick_dialog(const PickDialog&) override { return std::nullopt; }
  bool message_box(std::string_view, std::string_view, MessageKind) override { return false; }
  void request_restart() override {}
  std::optional<std::filesystem::path> app_data_dir() override { return std::nullopt; }
  std::optional<std::filesystem::path> app_config_dir() override { return std::nullopt; }
  std::optional<std::filesystem::path> resource_dir() override { return std::nullopt; }

 private:
  AppState& state_;
};

}  // namespace app_lib::commands
