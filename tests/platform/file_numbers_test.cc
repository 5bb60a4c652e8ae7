#include "platform/file_numbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/error.h"
#include "platform/share_routing_platform.h"
#include "platform/testing/memory_share_backend.h"
#include "state/default_platform.h"

namespace brimvale {
namespace {

const std::string kFile = "\\\\host1\\KELDLNK\\DATA";

int32_t ErrorNumberOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const BBError& e) {
    return e.number();
  }
  return 0;
}

// CloseAll stops once every open number is closed; the count it keeps must follow every way a
// number is opened and closed, including a failed open and closing a number twice.
TEST(FileNumberTable, CloseAllClosesEveryOpenNumberWhateverHappenedBefore) {
  MemoryShareBackend memory;
  memory.WriteFile(kFile, "bytes");
  ShareRoutingPlatform platform(DefaultPlatform(), memory);
  FileNumberTable table;
  for (int32_t n : {3, 1, kMaxFileNumber, 200}) table.Open(platform, n, kFile, OpenMode::kReadOnly);
  EXPECT_EQ(ErrorNumberOf([&] { table.Open(platform, 3, kFile, OpenMode::kReadOnly); }),
            kErrFileAlreadyOpen);
  EXPECT_NE(ErrorNumberOf([&] { table.Open(platform, 4, kFile + "X", OpenMode::kReadOnly); }), 0);
  EXPECT_FALSE(table.IsOpen(4));
  table.Close(1);
  table.Close(1);
  table.Close(9);
  EXPECT_EQ(table.FreeFile(), 1);
  table.CloseAll();
  for (int32_t n : {3, 200, kMaxFileNumber}) EXPECT_FALSE(table.IsOpen(n)) << n;

  // Every number at once, then all closed and usable again.
  for (int32_t n = 1; n <= kMaxFileNumber; ++n) table.Open(platform, n, kFile, OpenMode::kReadOnly);
  EXPECT_EQ(ErrorNumberOf([&] { (void)table.FreeFile(); }), kErrTooManyFiles);
  table.CloseAll();
  for (int32_t n = 1; n <= kMaxFileNumber; ++n) ASSERT_FALSE(table.IsOpen(n)) << n;
  const uint64_t serial = table.Open(platform, kMaxFileNumber, kFile, OpenMode::kReadOnly);
  table.CloseAll();
  EXPECT_EQ(table.FileIfOpen(kMaxFileNumber, serial), nullptr);
}

}  // namespace
}  // namespace brimvale
