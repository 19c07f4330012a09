// Pins the pages made from generated many-part archives, so that work on the
// reader's speed cannot change a single byte of what it makes.
#include <glib.h>
#include <gtest/gtest.h>

#include "calyra_mhtml/convert.h"
#include "sample_archive.h"

namespace calyra_mhtml {
namespace {

std::string sha256(const std::string& text) {
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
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
      {1, 98355, "3944b39f08d073458dd0d28ae20a7452cc12760038b757aa44df099575d00ac6", 53285},
      {2, 128347, "f270c549fb24560f08ffda3604cf8fd84444a202a3d498b3c0d4d0e0fd4daad3", 70696},
      {3, 73574, "027c51dbfc262f3b6aba229c61c238cdd7b31023df526f3edd5ac532fb7a0f71", 40959},
      {4, 105540, "910ba6fa8023be1083cd4af4e5324d0d0b94bf67cc232fa1b987badc82c18cf7", 55510},
      {5, 155004, "853e49141aad19cb042795df137a18d9444da8897c6c3d875165234becd43dfb", 79589},
      {6, 160087, "6eca029f1cc9bafb17ff4881c956bda2ae9c888f5332b73f8724dc96ff973765", 97353},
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
