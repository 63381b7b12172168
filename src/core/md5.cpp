// MD5 as defined by RFC 1321. All words are read and written little-endian
// byte by byte, so the digest does not depend on the host's byte order.
#include "md5.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "m_bytes.h"

namespace {

// Turns a byte stream into a digest by mixing 64-byte blocks into four chaining words. Init comes
// first, then any number of feeds, then finish; the stream and buffer helpers wrap that sequence
// around a context on the stack. Bytes that do not fill a block wait in the context's buffer until
// later input completes it or finishing pads it.
constexpr UINT32 rotl(UINT32 x, int n) { return (x << n) | (x >> (32 - n)); }

// Additive constants: floor(abs(sin(i + 1)) * 2^32), as listed in the RFC.
constexpr std::array<UINT32, 64> SINE = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Per-round rotation amounts, four per round.
constexpr int SHIFT[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Runs 64 steps in four rounds, each with its own mixing function and visiting order of the words.
// The additions rely on unsigned wraparound.
void transform(md5_ctx *ctx, const UINT8 *block) {
  UINT32 x[16];
  for (int i = 0; i < 16; i++) x[i] = M_ReadU32(block + 4 * i);

  UINT32 a = ctx->A, b = ctx->B, c = ctx->C, d = ctx->D;
  for (int i = 0; i < 64; i++) {
    const int round = i / 16;
    UINT32 f;
    int k;
    switch (round) {
      case 0: f = (b & c) | (~b & d); k = i; break;
      // From i = 16 the index runs 1, 6, 11, 0 and so on; the odd multiplier makes each word turn
      // up once per round.
      case 1: f = (d & b) | (~d & c); k = (5 * i + 1) & 15; break;
      case 2: f = b ^ c ^ d; k = (3 * i + 5) & 15; break;
      default: f = c ^ (b | ~d); k = (7 * i) & 15; break;
    }
    const UINT32 rotated = rotl(a + f + x[k] + SINE[i], SHIFT[round][i & 3]);
    a = d;
    d = c;
    c = b;
    b = b + rotated;
  }
  // Adding to the old state, not replacing it, makes the result depend on all earlier blocks.
  ctx->A += a;
  ctx->B += b;
  ctx->C += c;
  ctx->D += d;
}

}  // namespace

void md5_init_ctx(md5_ctx *ctx) {
  ctx->A = 0x67452301;
  ctx->B = 0xefcdab89;
  ctx->C = 0x98badcfe;
  ctx->D = 0x10325476;
  ctx->total = 0;
  ctx->buflen = 0;
}

void md5_process_block(const void *buffer, size_t len, md5_ctx *ctx) {
  const auto *p = static_cast<const UINT8 *>(buffer);
  // The full len is counted but only whole blocks are mixed in, hence the multiple-of-64 rule.
  ctx->total += len;
  for (; len >= MD5_BLOCK_SIZE; len -= MD5_BLOCK_SIZE, p += MD5_BLOCK_SIZE) transform(ctx, p);
}

void md5_process_bytes(const void *buffer, size_t len, md5_ctx *ctx) {
  const auto *p = static_cast<const UINT8 *>(buffer);
  // Complete a partly filled block first.
  if (ctx->buflen > 0) {
    // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 end up at the
    // start of the buffer.
    const size_t take = std::min(len, MD5_BLOCK_SIZE - ctx->buflen);
    std::memcpy(ctx->buffer + ctx->buflen, p, take);
    ctx->buflen += take;
    p += take;
    len -= take;
    if (ctx->buflen < MD5_BLOCK_SIZE) return;
    md5_process_block(ctx->buffer, MD5_BLOCK_SIZE, ctx);
    ctx->buflen = 0;
  }
  const size_t whole = len - len % MD5_BLOCK_SIZE;
  if (whole > 0) {
    md5_process_block(p, whole, ctx);
    p += whole;
    len -= whole;
  }
  if (len > 0) {
    std::memcpy(ctx->buffer, p, len);
    ctx->buflen = len;
  }
}

void *md5_finish_ctx(md5_ctx *ctx, void *resbuf) {
  // The message length in bits, counted before padding.
  const UINT64 bits = (ctx->total + ctx->buflen) * 8;

  // Pad with 0x80 and zeros so that 8 bytes remain in the last block.
  UINT8 tail[2 * MD5_BLOCK_SIZE] = {};
  const size_t used = ctx->buflen;
  std::memcpy(tail, ctx->buffer, used);
  tail[used] = 0x80;
  // The 0x80 byte and the 8 length bytes must both fit. With 55 bytes used they just fill one
  // block; with 56 a second is needed.
  const size_t taillen = used < MD5_BLOCK_SIZE - 8 ? MD5_BLOCK_SIZE : 2 * MD5_BLOCK_SIZE;
  M_WriteU32(tail + taillen - 8, UINT32(bits));
  M_WriteU32(tail + taillen - 4, UINT32(bits >> 32));
  // This also adds the padding to total and changes the state, so the context needs a new init
  // before it is reused.
  md5_process_block(tail, taillen, ctx);
  ctx->buflen = 0;

  auto *out = static_cast<UINT8 *>(resbuf);
  M_WriteU32(out, ctx->A);
  M_WriteU32(out + 4, ctx->B);
  M_WriteU32(out + 8, ctx->C);
  M_WriteU32(out + 12, ctx->D);
  return resbuf;
}

int md5_stream(FILE *stream, void *resblock) {
  constexpr size_t READ_SIZE = 4096;
  md5_ctx ctx;
  md5_init_ctx(&ctx);
  UINT8 block[READ_SIZE];
  for (;;) {
    const size_t got = std::fread(block, 1, READ_SIZE, stream);
    if (got > 0) md5_process_bytes(block, got, &ctx);
    // A short read means either end of file or an error. On an error resblock is left unwritten.
    if (got < READ_SIZE) {
      if (std::ferror(stream)) return 1;
      break;  // end of file
    }
  }
  md5_finish_ctx(&ctx, resblock);
  return 0;
}

void *md5_buffer(const char *buffer, size_t len, void *resblock) {
  md5_ctx ctx;
  md5_init_ctx(&ctx);
  md5_process_bytes(buffer, len, &ctx);
  return md5_finish_ctx(&ctx, resblock);
}
