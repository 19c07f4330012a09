// Reading a call's body: the whole of it, or an error, never a part.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <gio/gunixinputstream.h>

#include <string>

#include "app_lib/gtk/input_stream.h"

namespace app_lib::gtk {
namespace {

TEST(ReadToEnd, ReadsABodyLongerThanOneChunkWhole) {
  std::string text(50'000, 'x');
  text += "end";
  GInputStream* stream = g_memory_input_stream_new_from_data(text.data(), static_cast<gssize>(text.size()), nullptr);
  auto body = read_to_end(stream);
  g_object_unref(stream);
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ(std::string(body->begin(), body->end()), text);
}

TEST(ReadToEnd, AFailedReadIsAnErrorNotAShortBody) {
  // Reading a folder fails at once (EISDIR), as a body stream that breaks
  // off would.
  const int folder = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  GInputStream* stream = g_unix_input_stream_new(folder, TRUE);
  auto body = read_to_end(stream);
  g_object_unref(stream);
  ASSERT_FALSE(body);
  EXPECT_FALSE(body.error().empty());
}

}  // namespace
}  // namespace app_lib::gtk
