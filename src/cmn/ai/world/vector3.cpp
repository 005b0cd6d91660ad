/*
 * Basic arithmetic on world vectors, and comparison functions for records ordered by a leading
 * float key.
 */
#include "cmn/ai/world/vector3.h"

#include <cmath>
#include <cstring>

float CFVector3::Length() const { return std::sqrt(x * x + y * y + z * z); }

CFVector3* CFVector3_Add(CFVector3* out, const CFVector3& a, const CFVector3& b) {
  *out = {a.x + b.x, a.y + b.y, a.z + b.z};
  return out;
}

CFVector3* CFVector3_Scale(CFVector3* out, const CFVector3& v, float s) {
  *out = {v.x * s, v.y * s, v.z * s};
  return out;
}

bool operator==(const CFVector3& a, const CFVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

namespace {

float KeyOf(const void* record) {
  float key;
  // Copying the bytes reads the key without requiring the record to be aligned or typed as a
  // float.
  std::memcpy(&key, record, sizeof key);
  return key;
}

}  // namespace

// A NaN key makes all three comparisons return 0, so such keys have no usable order.
int FKEY_Less(const void* a, const void* b) { return KeyOf(a) < KeyOf(b) ? 1 : 0; }

int FKEY_Greater(const void* a, const void* b) { return KeyOf(a) > KeyOf(b) ? 1 : 0; }

int FKEY_LessEqual(const void* a, const void* b) { return KeyOf(a) <= KeyOf(b) ? 1 : 0; }
