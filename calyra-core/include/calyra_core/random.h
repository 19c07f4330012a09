// The system's secure random source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace calyra_core {

// Fills `out` with `n` bytes from the kernel's random source (getrandom).
// There is no sensible way on without randomness, so a failure is fatal.
void secure_random_bytes(std::uint8_t* out, std::size_t n);

}  // namespace calyra_core
