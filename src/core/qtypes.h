// Basic integer types shared by every module of the engine.
//
// Records that go to files or the network are written field by field, so
// these names only fix the width of values, never a memory layout.
#pragma once

#include <cstddef>
#include <cstdint>

using INT8 = std::int8_t;
using UINT8 = std::uint8_t;
using INT16 = std::int16_t;
using UINT16 = std::uint16_t;
using INT32 = std::int32_t;
using UINT32 = std::uint32_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;

using boolean = bool;

// Game time in tics; 35 tics make a second.
using tic_t = UINT32;
inline constexpr int TICRATE = 35;

