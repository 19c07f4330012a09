// Sealing a member blob against libsodium's bare AEAD call over the same
// bytes: the difference is the associated-data text, the fresh nonce and the
// output layout.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <chrono>
#include <string>
#include <vector>

#include "calyra_vault_crypto/blob.h"
#include "calyra_vault_crypto/random_keys.h"

namespace {

using Clock = std::chrono::steady_clock;
using calyra_vault_crypto::Bytes;

constexpr std::string_view kVault = "7f0c2a8e-3b1d-4e6a-9c5f-2d8b1a0e4c37";
constexpr std::string_view kMember = "c3d1e2f4-5a6b-4c7d-8e9f-0a1b2c3d4e5f";

void BM_EncryptBlob(benchmark::State& state) {
  const auto key = calyra_vault_crypto::generate_vault_key();
  const Bytes plain(static_cast<std::size_t>(state.range(0)), 0x61);
  // Ciphertext plus the authentication tag: 256 plain bytes need 272. Allocated once, so the raw
  // side pays for no allocation inside the timed part.
  Bytes raw_out(plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
  unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES] = {};
  // Built before the loop, so the raw call gets 76 ready bytes and the cost of composing them
  // stays out of its time.
  const std::string ad = std::string("ad:") + std::string(kVault) + ":" + std::string(kMember);
  double ours = 0, raw = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // `sealed` lives to the end of the iteration, so freeing it falls after t2 and counts for
    // neither side.
    auto sealed = calyra_vault_crypto::encrypt_blob(key, kVault, kMember, plain);
    benchmark::DoNotOptimize(sealed);
    auto t1 = Clock::now();
    crypto_aead_xchacha20poly1305_ietf_encrypt(raw_out.data(), nullptr, plain.data(), plain.size(),
                                               reinterpret_cast<const unsigned char*>(ad.data()), ad.size(),
                                               nullptr, nonce, key.bytes().data());
    benchmark::DoNotOptimize(raw_out);
    auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    raw += std::chrono::duration<double>(t2 - t1).count();
  }
  // Rates come from the summed seconds, because the framework's own time per iteration covers both
  // calls.
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_per_s"] = n / ours;
  state.counters["raw_per_s"] = n / raw;
  // Raw time over ours, the inverse of report_against_raw: 0.8 s against 1.0 s gives 0.8, and
  // higher is better.
  state.counters["ratio"] = raw / ours;
}
BENCHMARK(BM_EncryptBlob)->Arg(256)->Arg(4096)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
