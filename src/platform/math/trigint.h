#pragma once
// Integer trigonometry on a circle of 1,024 units (256 a quarter turn), by
// tables; sines and cosines are 16.16 fixed point (65,536 = 1.0).

#include <cstdint>

// Any angle is accepted: only its low 10 bits count.
int32_t MATH_sinint(int32_t angle);
int32_t MATH_cosint(int32_t angle);
void MATH_sincosint(int32_t angle, int32_t* sine, int32_t* cosine);
// The angle of (x, y) in units, -512 to 512; (0, 0) gives 128.
int32_t MATH_atan2int(int32_t y, int32_t x);
// The length of (x, y) from the table sine or cosine of its angle. Exact to
// the table's precision while |x| and |y| are below 65,536; beyond that it is
// computed wider and lengths past INT32_MAX are clamped to it.
int32_t MATH_lengthint(int32_t x, int32_t y);
