// Pins the pages made from generated many-part archives, so that work on the
// reader's speed cannot change a single byte of what it makes.
#include <glib.h>
#include <gtest/gtest.h>

#include "calyra_mhtml/convert.h"
#include "sample_archive.h"

namespace calyra_mhtml {
namespace {

std::string sha256(const std::string& text) {
  const auto* data = reinterpret_cast<const guchar*>(text.data());
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, data, text.size());
  std::string out = hex;
  g_free(hex);
  return out;
}

TEST(SampleArchive, PagesAndLimitErrorsAreUnchanged) {
  struct Case {
    std::uint32_t seed;
    std::size_t size;
    const char* digest;
    std::size_t too_large_at_half;  // the length reported with half the page's size as the limit
  };
  const Case cases[] = {
      {1, 100013, "5cee7cb25682e11d16aaa98e0b172e5715a7d8e74b141c4a9246c4e5f57d061f", 53409},
      {2, 132189, "26b83882da097da5d4aad7337ac2236da58e85bbdc05a533c309f815e86afeb2", 71046},
      {3, 75888, "45d1f429d99cc95b398d7ef857b0ec355e5d2d359b6c2c11ebfc977579f37bf0", 41083},
      {4, 105690, "f889658c82ccb6d600efd4014cbf4729467e063cbb0127646a6f255e138d230f", 55860},
      {5, 157978, "92b5532a104c6cae206b1a888d71c70d160ca01a346f89e9630ca9b5ce5a749c", 79939},
      {6, 160237, "a63b72ee2c27a5eb084fce5104341b0ad0e1fed438962edebe0a4a2c45f0018e", 97477},
  };
  for (const auto& c : cases) {
    const std::string archive = testing::SampleArchive(c.seed).build();
    const auto page = mhtml_to_html(archive);
    ASSERT_TRUE(page) << page.error().display();
    EXPECT_EQ(page->size(), c.size) << c.seed;
    EXPECT_EQ(sha256(*page), c.digest) << c.seed;
    EXPECT_EQ(render_mhtml(archive, c.size / 2), std::unexpected(MhtmlError::too_large(c.too_large_at_half))) << c.seed;
  }
}

}  // namespace
}  // namespace calyra_mhtml
