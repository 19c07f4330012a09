#include "large_text.h"

#include <sys/mman.h>

#include <cstdint>

namespace calyra_mhtml {
namespace {

constexpr std::uintptr_t kHugePage = 2 << 20;
constexpr std::uintptr_t kPage = 4096;

void advise_huge_pages(std::string& text) {
  if (text.capacity() < kHugePage) return;
  // Only whole pages of the buffer may be advised.
  const auto begin = (reinterpret_cast<std::uintptr_t>(text.data()) + kPage - 1) & ~(kPage - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(text.data()) + text.capacity()) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

void reserve_for_writing(std::string& text, std::size_t size) {
  if (size <= text.capacity()) return;
  if (text.empty()) {
    text.reserve(size);
    advise_huge_pages(text);
    return;
  }
  // The new buffer is advised before the text already written moves in.
  std::string larger;
  larger.reserve(size);
  advise_huge_pages(larger);
  larger.append(text);
  text.swap(larger);
}

}  // namespace calyra_mhtml
