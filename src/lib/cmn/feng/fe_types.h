#pragma once
// Object kinds, their animatable properties and the colour helpers. The
// property layout is fixed: every kind starts with Color, Pivot, Position,
// Rotation and Size; images add texture corners, coloured images four corner
// colours, animated images a frame number. The type library names them.

#include <cstdint>

#include "lib/cmn/feng/fe_list.h"

enum FEKind : uint32_t {
  FE_IMAGE = 1,
  FE_STRING = 2,
  FE_MODEL = 3,
  FE_LIST = 4,
  FE_GROUP = 5,
  FE_CODE_LIST = 6,
  FE_MOVIE = 7,
  FE_EFFECT = 8,
  FE_CBV_IMAGE = 9,
  FE_ANIM_IMAGE = 10,
  FE_SIMPLE_IMAGE = 11,
};

enum FEValueType : uint8_t {
  FEVALUE_WORD = 0,
  FEVALUE_INT = 1,
  FEVALUE_FLOAT = 2,
  FEVALUE_VECTOR2 = 3,
  FEVALUE_VECTOR3 = 4,
  FEVALUE_QUATERNION = 5,
  FEVALUE_COLOR = 6,
  FEVALUE_BYTE = 7,
};

// Bytes of a value of that type; 0 for an unknown type.
uint32_t FEValueSize(uint32_t type);

constexpr uint32_t FEPROPERTY_COUNT = 11;
// Word offsets in the property block by property index.
constexpr uint32_t FEPROPERTY_OFFSETS[FEPROPERTY_COUNT] = {0, 4, 7, 10, 14, 17, 19, 21, 25, 29, 33};
constexpr uint32_t FEPROPERTY_COLOR = 0, FEPROPERTY_PIVOT = 1, FEPROPERTY_POSITION = 2, FEPROPERTY_ROTATION = 3,
                   FEPROPERTY_SIZE = 4;
// The words every kind's block holds (Color to Size).
constexpr uint32_t FEPROPERTY_BASE_WORDS = 17;

// The value type of a kind's property index; false when the kind has no
// such property.
bool FEPropertyType(uint32_t kind, uint32_t index, uint8_t* type);
// The property block size of a kind's properties, in bytes.
uint32_t FEKindBlockSize(uint32_t kind);

// Four signed channels in the order blue, green, red, alpha.
struct FEColor {
  int32_t b, g, r, a;
};
static_assert(sizeof(FEColor) == 16);

// ARGB, each channel clamped to 0..255 (alpha 256 and above gives 255, a
// negative alpha 0).
uint32_t FEColor_Pack(const FEColor& c);
FEColor FEColor_FromPacked(uint32_t argb);
FEColor FEColor_Add(const FEColor& a, const FEColor& b);
FEColor FEColor_Subtract(const FEColor& a, const FEColor& b);
// Both clamped to 0..255, then a * b / 255 per channel, truncated.
FEColor FEColor_Modulate(const FEColor& a, const FEColor& b);

struct FEPropertyNode : FEListNode {
  uint8_t type = 0;
  uint32_t size = 0;
  uint32_t offset = 0;  // bytes
  uint8_t defaultValue[16] = {};
};

struct FEKindNode : FEListNode {
  uint32_t kind = 0;
  FEList properties;
};

// The kinds and their properties by name, built by the engine.
class FETypeLib {
 public:
  void Build();
  void Clear() { kinds.DeleteAll(); }
  const FEKindNode* Find(uint32_t kind) const;
  FEList kinds;
};
