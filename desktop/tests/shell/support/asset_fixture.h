// A small asset table built in a test: the files it is given, compressed,
// with a plain map standing in for the generated index.
#pragma once

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app_lib/shell/assets.h"

namespace app_lib::shell {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The size goes in as the room in `out` and comes back as the length written, hence the second
// resize, which cuts off the unused tail.
inline Bytes compress(const Bytes& data) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size()) + 16;
  Bytes out(size);
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                                    data.data(), &size, out.data()));
  out.resize(size);
  return out;
}

// The lookup is a plain function pointer and carries no object, so it reaches the files through
// one static pointer to the latest fixture. Keep one fixture alive at a time, and look up paths
// only while it lives.
class FixtureTable {
 public:
  explicit FixtureTable(std::map<std::string, Bytes> files) {
    for (auto& [path, data] : files) {
      stored_.push_back(compress(data));
      paths_.push_back(path);
      assets_.push_back(Asset{paths_.back(), stored_.back(), data.size()});
    }
    current() = this;
    // Filled in after the loop, because assets_ may move its elements while it still grows.
    table_ = {assets_, &FixtureTable::find};
  }
  ~FixtureTable() { current() = nullptr; }
  const AssetTable& table() const { return table_; }

 private:
  static FixtureTable*& current() {
    static FixtureTable* table = nullptr;
    return table;
  }
  static const Asset* find(std::string_view path) {
    for (const auto& asset : current()->assets_)
      if (asset.path == path) return &asset;
    return nullptr;
  }
  // Adding to the end of a deque leaves earlier elements where they are, so an Asset can refer to
  // its path and compressed bytes here while more files are added.
  std::deque<std::string> paths_;
  std::deque<Bytes> stored_;
  std::vector<Asset> assets_;
  AssetTable table_{};
};

}  // namespace app_lib::shell
