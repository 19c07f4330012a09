// Random command names and payload texts through invoke_handler, with no
// database open. The first byte gives the name's length (modulo 40), the
// name's bytes follow, the rest is the payload's JSON text. Every handled
// call must be answered exactly once; nothing may crash.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app_lib/commands/app_state.h"
#include "app_lib/commands/headless_app.h"
#include "app_lib/surface/invoke_handler.h"

namespace {

using namespace app_lib;

// Fuzzed commands write and delete the data directory's files (a "logout"
// deletes "auth.json"): they get a fresh folder of their own, never the
// home of whoever runs the fuzzer.
void use_scratch_home() {
  static char folder[] = "/tmp/qiro-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) std::abort();
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) setenv(name, folder, 1);
}

struct World {
  std::shared_ptr<calyra_app_shared::runtime::Runtime> runtime = std::make_shared<calyra_app_shared::runtime::Runtime>();
  std::unique_ptr<commands::AppState> state;
  std::shared_ptr<commands::HeadlessApp> app;
  World() {
    use_scratch_home();
    // A port nothing listens on: a command that reaches the server fails at once.
    auto api = commands::ApiClient::with_base_url("http://127.0.0.1:9");
    if (!api) std::abort();
    state = std::make_unique<commands::AppState>(std::move(*api), runtime);
    app = std::make_shared<commands::HeadlessApp>(*state);
  }
};

World& world() {
  static World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto& w = world();
  const std::size_t name_length = std::min<std::size_t>(data[0] % 40, size - 1);
  std::string name(reinterpret_cast<const char*>(data + 1), name_length);
  std::string payload(reinterpret_cast<const char*>(data + 1 + name_length), size - 1 - name_length);

  auto answers = std::make_shared<std::atomic<int>>(0);
  surface::Call call{name, surface::JsonText{std::move(payload)},
                     surface::Reply([answers](bool, std::string) { answers->fetch_add(1); }), w.app, w.state.get()};
  if (!surface::invoke_handler(std::move(call))) {
    if (answers->load() != 0) std::abort();
    return 0;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (answers->load() == 0) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  std::this_thread::sleep_for(std::chrono::microseconds(10));
  if (answers->load() != 1) std::abort();
  return 0;
}
