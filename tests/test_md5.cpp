// MD5 digests of memory blocks and files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "md5.h"

namespace {

// Checks that MD5 gives the same digest whichever way the bytes arrive: in one call, in pieces
// through a context, or from an open file. DigestOf makes the one-call digest and Hex turns raw
// digest bytes into text. Known digests vouch for the one-call path, which the piecewise and file
// tests then use as their reference.
std::string Hex(const unsigned char *digest) {
  std::string out;
  char pair[3];
  for (size_t i = 0; i < MD5_DIGEST_SIZE; i++) {
    // Two digits keep a leading zero: byte 0x0a gives 0a, so the text has two characters for each
    // byte.
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    out += pair;
  }
  return out;
}

std::string DigestOf(const std::string &text) {
  unsigned char digest[MD5_DIGEST_SIZE];
  // Compares pointers, not contents: the call hands back the buffer it was given.
  EXPECT_EQ(md5_buffer(text.data(), text.size(), digest), digest);
  return Hex(digest);
}

struct Vector {
  std::string message;
  const char *digest;
};

// The test suite of RFC 1321, appendix A.5.
const std::vector<Vector> RFC_SUITE = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, BufferMatchesRfcSuite) {
  for (const auto &v : RFC_SUITE) EXPECT_EQ(DigestOf(v.message), v.digest) << '"' << v.message << '"';
}

// One 0x80 byte and an 8-byte length follow the message: 55 + 1 + 8 fills one 64-byte block, while
// 56 + 1 + 8 needs a second.
TEST(Md5, PaddingBoundaries) {
  // Lengths around the point where the length field no longer fits in the
  // last block (55/56 bytes) and around a whole block.
  const struct {
    size_t length;
    const char *digest;
  } cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},
      {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},
  };
  for (const auto &c : cases) EXPECT_EQ(DigestOf(std::string(c.length, 'a')), c.digest) << c.length;
}

TEST(Md5, PiecewiseFeedingMatchesOneShot) {
  std::string message;
  for (int i = 0; i < 1000; i++) message += static_cast<char>((i * 7 + 3) & 0xff);
  const std::string whole = DigestOf(message);

  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 200u}) {
    md5_ctx ctx;
    md5_init_ctx(&ctx);
    // The last piece may be short: pieces of 63 end with 55 bytes after 945.
    for (size_t pos = 0; pos < message.size(); pos += piece)
      md5_process_bytes(message.data() + pos, std::min(piece, message.size() - pos), &ctx);
    unsigned char digest[MD5_DIGEST_SIZE];
    EXPECT_EQ(md5_finish_ctx(&ctx, digest), digest);
    EXPECT_EQ(Hex(digest), whole) << "pieces of " << piece;
  }

  // Whole blocks may go straight to the block routine.
  md5_ctx ctx;
  md5_init_ctx(&ctx);
  // 960 is 15 blocks of 64; the other 40 bytes need the buffering call.
  md5_process_block(message.data(), 960, &ctx);
  md5_process_bytes(message.data() + 960, message.size() - 960, &ctx);
  unsigned char digest[MD5_DIGEST_SIZE];
  md5_finish_ctx(&ctx, digest);
  EXPECT_EQ(Hex(digest), whole);
}

TEST(Md5, MillionA) {
  EXPECT_EQ(DigestOf(std::string(1000000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

// Gives each test a file path of its own, told apart by the test's name, and removes the file even
// after a failed assertion.
class Md5File : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("qvr2_md5_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_;
};

TEST_F(Md5File, StreamReadsFromCurrentPositionToEnd) {
  // Larger than the 4096-byte read size and not a multiple of it.
  std::string data;
  for (int i = 0; i < 10000; i++) data += static_cast<char>(i % 251);
  FILE *f = std::fopen(path_.c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());

  unsigned char digest[MD5_DIGEST_SIZE];
  // C requires repositioning between writing and reading the same stream, and md5_stream starts
  // wherever the stream stands.
  std::rewind(f);
  EXPECT_EQ(md5_stream(f, digest), 0);
  EXPECT_EQ(Hex(digest), DigestOf(data));

  // Also clears the end-of-file mark left by the previous read; 5900 bytes remain.
  std::fseek(f, 4100, SEEK_SET);
  EXPECT_EQ(md5_stream(f, digest), 0);
  EXPECT_EQ(Hex(digest), DigestOf(data.substr(4100)));

  // At the end of the file: the digest of nothing.
  EXPECT_EQ(md5_stream(f, digest), 0);
  EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
  std::fclose(f);
}

TEST_F(Md5File, StreamReportsReadError) {
  FILE *f = std::fopen(path_.c_str(), "wb");  // not readable
  ASSERT_NE(f, nullptr);
  unsigned char digest[MD5_DIGEST_SIZE];
  // fread can return 0 both at the end and on an error, so the result 1 shows that the two are
  // told apart.
  EXPECT_EQ(md5_stream(f, digest), 1);
  std::fclose(f);
}

}  // namespace
