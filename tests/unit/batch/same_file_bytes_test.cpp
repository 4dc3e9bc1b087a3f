// The byte comparison of a download that finds a file of the same name: equal files, files that
// differ in size or in one byte (also past the first block), and files that cannot be read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/same_file_bytes.h"
#include "test_paths.h"

namespace {

TEST(SameFileBytes, EqualOnlyWhenEveryByteIs) {
  const std::string dir = scratchDir();
  std::vector<unsigned char> big(300000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 7 + (i >> 9));
  std::vector<unsigned char> lastByte = big, firstByte = big, shorter = big;
  lastByte.back() ^= 1;
  firstByte.front() ^= 0x80;
  shorter.pop_back();
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    bool same;
  } cases[] = {
      {"copy", big, true},          {"last-byte", lastByte, false}, {"first-byte", firstByte, false},
      {"shorter", shorter, false},  {"empty", {}, false},
  };
  const std::string original = dir + "/original";
  ASSERT_TRUE(writeFileBytes(original, big));
  for (const auto& c : cases) {
    const std::string other = dir + "/" + c.name;
    ASSERT_TRUE(writeFileBytes(other, c.bytes));
    EXPECT_EQ(c.same, SameFileBytes(original.c_str(), other.c_str())) << c.name;
    EXPECT_EQ(c.same, SameFileBytes(other.c_str(), original.c_str())) << c.name;
  }
  const std::string none = dir + "/none", emptyToo = dir + "/empty-too";
  ASSERT_TRUE(writeFileBytes(emptyToo, {}));
  EXPECT_TRUE(SameFileBytes((dir + "/empty").c_str(), emptyToo.c_str())) << "two empty files";
  EXPECT_FALSE(SameFileBytes(original.c_str(), none.c_str()));
  EXPECT_FALSE(SameFileBytes(none.c_str(), none.c_str()));
  EXPECT_FALSE(SameFileBytes(original.c_str(), dir.c_str())) << "a folder";
}

}  // namespace
