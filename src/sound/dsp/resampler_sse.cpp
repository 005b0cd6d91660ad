// The streaming-SIMD resampler kernels: four outputs at a time. The window
// positions still advance one by one in integers; the samples they read are
// gathered into lanes and the arithmetic runs on four lanes with the same
// single operations in the same order as the plain kernels, so the bits are
// the same.
#include <immintrin.h>

#include "sound/dsp/dsp.h"

// Each lane's index and fraction are worked out in turn, since each depends on the carry of the
// one before; only the interpolation runs in parallel. A count below 4 goes wholly to the plain
// kernel.
void SND_resamplelinear_sse(const float* s, int count, uint32_t rate, int* index, uint32_t* fraction, float* output) {
  int i = *index;
  uint32_t f = *fraction;
  const uint32_t step = (rate & 0xFFFF) << 16;
  const int whole = static_cast<int>(rate >> 16);
  const __m128 scale = _mm_set1_ps(0x1p-32f);
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    int at[4];
    float part[4];
    for (int lane = 0; lane < 4; ++lane) {
      at[lane] = i;
      // The fraction stays unscaled here and is multiplied by 2^-32 in the lanes, as in the plain
      // kernel.
      part[lane] = static_cast<float>(f);
      const uint32_t advanced = f + step;
      if (advanced < f) ++i;
      f = advanced;
      i += whole;
    }
    const __m128 s0 = _mm_setr_ps(s[at[0]], s[at[1]], s[at[2]], s[at[3]]);
    const __m128 s1 = _mm_setr_ps(s[at[0] + 1], s[at[1] + 1], s[at[2] + 1], s[at[3] + 1]);
    const __m128 t = _mm_mul_ps(_mm_setr_ps(part[0], part[1], part[2], part[3]), scale);
    // The unaligned store lets output start at any float.
    _mm_storeu_ps(output + k, _mm_add_ps(s0, _mm_mul_ps(_mm_sub_ps(s1, s0), t)));
  }
  *index = i;
  *fraction = f;
  // The plain kernel finishes the last 0 to 3 outputs from the position stored just above, so the
  // store must come first. With count 10, two rounds write 8 and this call writes 2.
  SND_resamplelinear(s, count - k, rate, index, fraction, output + k);
}

// As in the plain cubic kernel, *index must be at least 1 and the window must reach two samples
// past the last position.
void SND_resamplecubic_sse(const float* s, int count, uint32_t rate, int* index, uint32_t* fraction, float* output) {
  uint64_t position = (static_cast<uint64_t>(*index) << 16) | (*fraction >> 16);
  const __m128 two = _mm_set1_ps(2.0f), three = _mm_set1_ps(3.0f), five = _mm_set1_ps(5.0f);
  const __m128 unit = _mm_set1_ps(0.000015258f);
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    const float* w[4];
    float part[4];
    for (int lane = 0; lane < 4; ++lane) {
      // Points at the sample just before or at the position, so w[lane][-1] is its predecessor.
      w[lane] = s + (position >> 16);
      part[lane] = static_cast<float>(position & 0xFFFF);
      position += rate;
    }
    const __m128 t = _mm_mul_ps(_mm_setr_ps(part[0], part[1], part[2], part[3]), unit);
    const __m128 sm1 = _mm_setr_ps(w[0][-1], w[1][-1], w[2][-1], w[3][-1]);
    const __m128 s0 = _mm_setr_ps(w[0][0], w[1][0], w[2][0], w[3][0]);
    const __m128 s1 = _mm_setr_ps(w[0][1], w[1][1], w[2][1], w[3][1]);
    const __m128 s2 = _mm_setr_ps(w[0][2], w[1][2], w[2][2], w[3][2]);
    // The order of operations in these coefficients and in the final sum mirrors the plain kernel.
    // Regrouping terms or fusing a multiply with an add would round differently and break the bit
    // equality.
    const __m128 a = _mm_div_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(three, _mm_sub_ps(s0, s1)), sm1), s2), two);
    const __m128 b = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(two, s1), sm1), _mm_div_ps(_mm_add_ps(_mm_mul_ps(five, s0), s2), two));
    const __m128 c = _mm_div_ps(_mm_sub_ps(s1, sm1), two);
    const __m128 cubic = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(a, t), t), t);
    const __m128 square = _mm_mul_ps(_mm_mul_ps(b, t), t);
    _mm_storeu_ps(output + k, _mm_add_ps(_mm_add_ps(_mm_add_ps(cubic, square), _mm_mul_ps(c, t)), s0));
  }
  *index = static_cast<int>(position >> 16);
  *fraction = static_cast<uint32_t>(position & 0xFFFF) << 16;
  // Position was rebuilt into *index and *fraction without loss, as it has only 16 fraction bits,
  // so the tail continues exactly where the lanes stopped.
  SND_resamplecubic(s, count - k, rate, index, fraction, output + k);
}
