// 4x4 fixed-point rotation matrices, used to place objects on rings and maces.
// Results live in static storage that the next call of the same function
// overwrites.
#pragma once

#include "m_fixed.h"
#include "tables.h"

// Row-major: element (row, column) is m[row * 4 + column].
struct matrix_t {
  fixed_t m[16];
};

struct vector_t {
  fixed_t x, y, z, w;
};

// Rotation about the X axis: rows (1,0,0,0), (0,c,s,0), (0,-s,c,0), (0,0,0,1).
matrix_t *RotateXMatrix(angle_t rad);
// Rotation about the Z axis: rows (c,s,0,0), (-s,c,0,0), (0,0,1,0), (0,0,0,1).
matrix_t *RotateZMatrix(angle_t rad);
// The row vector v times m: result j = sum over i of FixedMul(v[i], m[i * 4 + j]).
vector_t *VectorMatrixMultiply(vector_t v, matrix_t m);
