#include "large_text.h"

#include <sys/mman.h>

#include <cstdint>

namespace calyra_mhtml {
namespace {

constexpr std::uintptr_t kHugePage = 2 << 20;
constexpr std::uintptr_t kPage = 4096;

}  // namespace

void reserve_for_writing(std::string& text, std::size_t size) {
  text.reserve(size);
  if (text.capacity() < kHugePage) return;
  // Only whole pages of the buffer may be advised.
  const auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity()) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace calyra_mhtml
