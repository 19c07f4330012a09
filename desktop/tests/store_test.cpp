/*
 * Checks how the program decides that it runs from a package, and the store name that follows from
 * it. Detection asks its questions through a probe of two functions, so the tests can answer for
 * the system without a sandbox. The last test uses the real system probe and so holds wherever it
 * runs.
 */
#include "app_lib/commands/store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace app_lib::commands {
namespace {

// Both lambdas copy what they need, since the probe outlives this call's arguments. Any other path
// is reported missing and any other variable unset, so detection sees just the two signs given
// here.
PackageProbe probe_of(bool flatpak_info, std::optional<std::string> snap) {
  return PackageProbe{
      .file_exists = [flatpak_info](const char* path) { return flatpak_info && std::string(path) == "/.flatpak-info"; },
      .env = [snap](const char* name) { return std::string(name) == "SNAP" ? snap : std::nullopt; },
  };
}

TEST(Store, DetectsFlatpakAndSnap) {
  struct Case {
    const char* name;
    bool flatpak_info;
    std::optional<std::string> snap;
    bool packaged;
  };
  // A SNAP variable that is set but empty counts as unpackaged, which sets it apart from the case
  // with a path in it.
  const std::vector<Case> cases = {
      {"plain run", false, std::nullopt, false},
      {"flatpak sandbox", true, std::nullopt, true},
      {"snap", false, "/snap/qiro/12", true},
      {"empty SNAP", false, "", false},
      {"both", true, "/snap/qiro/12", true},
  };
  for (const auto& c : cases) EXPECT_EQ(detect_packaged_app(probe_of(c.flatpak_info, c.snap)), c.packaged) << c.name;
}

// The 20 ms sleep holds the first computation open while the other threads arrive, so a flag
// without proper locking would likely probe more than once. All 8 readers must also see true,
// which shows that none got an early default while the probe was still running.
TEST(Store, FlagIsComputedOnceForConcurrentReaders) {
  std::atomic<int> probes = 0;
  StoreFlag flag(PackageProbe{
      .file_exists =
          [&](const char*) {
            ++probes;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
          },
      .env = [](const char*) { return std::optional<std::string>(); },
  });
  std::vector<std::thread> readers;
  std::atomic<int> packaged = 0;
  for (int i = 0; i < 8; ++i) readers.emplace_back([&] { packaged += flag.get() ? 1 : 0; });
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(probes.load(), 1);
  EXPECT_EQ(packaged.load(), 8);
}

TEST(Store, StoreNameFollowsTheFlag) {
  // The expected name is chosen from the flag of this very run, so the test passes both inside a
  // package and outside one.
  EXPECT_EQ(store_name(), is_packaged_app() ? "qiro-store" : "qiro");
  EXPECT_EQ(is_packaged_app(), detect_packaged_app(system_package_probe()));
}

}  // namespace
}  // namespace app_lib::commands
