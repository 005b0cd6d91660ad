// The conversion and mixing kernels, plain and streaming-SIMD. Both variants
// do the same single operations in the same order, so they give the same bits.
#include <immintrin.h>

#include <cmath>
#include <cstring>

#include "sound/units/units.h"

// The words may lie at any address (a stream's data start where its chunk
// puts them): each is loaded bytewise.
void SND_int16tofloat_plain(int count, const int16_t* source, float* destination) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(source);
  for (int i = 0; i < count; ++i) {
    int16_t word;
    std::memcpy(&word, bytes + 2 * i, sizeof word);
    destination[i] = static_cast<float>(word);
  }
}

void SND_int16tofloat_sse(int count, const int16_t* source, float* destination) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
    const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16);
    _mm_storeu_ps(destination + i, _mm_cvtepi32_ps(low));
    _mm_storeu_ps(destination + i + 4, _mm_cvtepi32_ps(high));
  }
  SND_int16tofloat_plain(count - i, source + i, destination + i);
}

void SND_mixadd_plain(int count, float gain, const float* source, float* destination) {
  for (int i = 0; i < count; ++i) destination[i] += gain * source[i];
}

void SND_mixadd_sse(int count, float gain, const float* source, float* destination) {
  const __m128 g = _mm_set1_ps(gain);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128 sum = _mm_add_ps(_mm_loadu_ps(destination + i), _mm_mul_ps(g, _mm_loadu_ps(source + i)));
    _mm_storeu_ps(destination + i, sum);
  }
  SND_mixadd_plain(count - i, gain, source + i, destination + i);
}

void (*SND_int16tofloat)(int, const int16_t*, float*) = SND_int16tofloat_plain;
void (*SND_mixadd)(int, float, const float*, float*) = SND_mixadd_plain;

// This system has no 3DNow! kernels: a processor reporting it (none that runs
// 64-bit code here) takes the plain ones.
void SND_selectkernels(uint32_t features) {
  if (features & SNDCPU_3DNOW) {
    SND_mixadd = SND_mixadd_plain;
    SND_int16tofloat = SND_int16tofloat_plain;
  } else if (features & SNDCPU_SSE) {
    SND_mixadd = SND_mixadd_sse;
    SND_int16tofloat = SND_int16tofloat_sse;
  } else {
    SND_mixadd = SND_mixadd_plain;
    SND_int16tofloat = SND_int16tofloat_plain;
  }
}

void SND_interleave(int frames, int channels, const int* order, const int16_t* planes, int16_t* destination) {
  for (int k = 0; k < frames; ++k)
    for (int j = 0; j < channels; ++j) destination[k * channels + j] = planes[order[j] * frames + k];
}

void SND_floatto16(int count, const float* source, int16_t* destination) {
  for (int i = 0; i < count; ++i) {
    const float r = std::nearbyint(source[i]);  // the default mode rounds ties to even
    if (r >= 32767.0f)
      destination[i] = 32767;
    else if (r <= -32768.0f)
      destination[i] = -32768;
    else  // not a number fails both comparisons and has no integer: silence
      destination[i] = r == r ? static_cast<int16_t>(r) : 0;
  }
}
