// Fixed-point rotation matrices.
#include "m_matrix.h"

namespace {

matrix_t *Rotation(matrix_t &ret, angle_t rad, int first) {
  const fixed_t c = finecosine[rad >> ANGLETOFINESHIFT];
  const fixed_t s = finesine[rad >> ANGLETOFINESHIFT];
  ret = {};
  for (int i = 0; i < 4; i++) ret.m[i * 4 + i] = FRACUNIT;
  // The 2x2 block [c s; -s c] sits on rows and columns first, first + 1.
  const int a = first, b = first + 1;
  ret.m[a * 4 + a] = c;
  ret.m[a * 4 + b] = s;
  ret.m[b * 4 + a] = -s;
  ret.m[b * 4 + b] = c;
  return &ret;
}

}  // namespace

matrix_t *RotateXMatrix(angle_t rad) {
  static matrix_t ret;
  return Rotation(ret, rad, 1);
}

matrix_t *RotateZMatrix(angle_t rad) {
  static matrix_t ret;
  return Rotation(ret, rad, 0);
}

vector_t *VectorMatrixMultiply(vector_t v, matrix_t m) {
  static vector_t ret;
  const fixed_t in[4] = {v.x, v.y, v.z, v.w};
  fixed_t out[4];
  for (int j = 0; j < 4; j++) {
    UINT32 sum = 0;  // the sum wraps at 32 bits like the products it adds
    for (int i = 0; i < 4; i++) sum += static_cast<UINT32>(FixedMul(in[i], m.m[i * 4 + j]));
    out[j] = static_cast<fixed_t>(sum);
  }
  ret = {out[0], out[1], out[2], out[3]};
  return &ret;
}
