#pragma once
// World vectors of the match: x across the rink, y up, z along the rink
// toward the nets; one unit is 1/48 of a foot.

#include <cstdint>

struct CFVector3 {
  float x;
  float y;
  float z;

  float Length() const;
};
static_assert(sizeof(CFVector3) == 12);

// The component sums written to out; returns out.
CFVector3* CFVector3_Add(CFVector3* out, const CFVector3& a, const CFVector3& b);
// Each component times s written to out; returns out.
CFVector3* CFVector3_Scale(CFVector3* out, const CFVector3& v, float s);
// x, y and z each equal as floats.
bool operator==(const CFVector3& a, const CFVector3& b);

// Ordering of records whose first field is a float key: 1 or 0.
int FKEY_Less(const void* a, const void* b);
int FKEY_Greater(const void* a, const void* b);
int FKEY_LessEqual(const void* a, const void* b);
