// MD5 message digests (RFC 1321): identifies lump files, levels, replays and
// passwords. A digest is 16 bytes in the RFC's byte order.
#pragma once

#include <cstddef>
#include <cstdio>

#include "qtypes.h"

inline constexpr size_t MD5_DIGEST_SIZE = 16;
inline constexpr size_t MD5_BLOCK_SIZE = 64;

struct md5_ctx {
  UINT32 A, B, C, D;           // chaining state
  UINT64 total;                // bytes fed so far
  size_t buflen;               // bytes waiting in buffer
  UINT8 buffer[MD5_BLOCK_SIZE];
};

void md5_init_ctx(md5_ctx *ctx);
// Feeds whole 64-byte blocks; len must be a multiple of 64.
void md5_process_block(const void *buffer, size_t len, md5_ctx *ctx);
// Feeds any number of bytes.
void md5_process_bytes(const void *buffer, size_t len, md5_ctx *ctx);
// Pads, finishes and writes the 16-byte digest to resbuf; returns resbuf.
void *md5_finish_ctx(md5_ctx *ctx, void *resbuf);

// Digest of an open file from its current position to its end, read in
// blocks of 4096 bytes. Returns 0 on success, 1 on a read error.
int md5_stream(FILE *stream, void *resblock);
// Digest of a memory block; returns resblock.
void *md5_buffer(const char *buffer, size_t len, void *resblock);
