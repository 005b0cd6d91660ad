/*
 * Holds the fixed property tables of the object kinds and answers lookups on them, next to value
 * sizes and colour arithmetic. Lookups by index go through propertySpec, which gives the shared
 * five first and then the extras of the kind. FEPropertyType, FEKindBlockSize and FETypeLib::Build
 * all read the tables that way, so types, sizes and order agree between them. Build turns the same
 * tables into named nodes with running byte offsets and defaults in the form a property block
 * stores.
 */
#include "lib/cmn/feng/fe_types.h"

#include <algorithm>
#include <cstring>

namespace {

struct PropertySpec {
  const char* name;
  uint8_t type;
  // Held as floats for every type; Build converts colours and ints to integers. Colours stand here
  // as red, green, blue, alpha.
  float value[4];
};

constexpr PropertySpec kBase[] = {
    {"Color", FEVALUE_COLOR, {255, 255, 255, 255}}, {"Pivot", FEVALUE_VECTOR3, {0, 0, 0}},
    {"Position", FEVALUE_VECTOR3, {0, 0, 0}},       {"Rotation", FEVALUE_QUATERNION, {0, 0, 0, 1}},
    {"Size", FEVALUE_VECTOR3, {1, 1, 1}},
};
constexpr PropertySpec kImage[] = {{"Upper Left", FEVALUE_VECTOR2, {0, 0}}, {"Lower Right", FEVALUE_VECTOR2, {1, 1}}};
constexpr PropertySpec kCbvImage[] = {{"Upper Left", FEVALUE_VECTOR2, {0, 0}},
                                      {"Lower Right", FEVALUE_VECTOR2, {1, 1}},
                                      {"Top Left", FEVALUE_COLOR, {255, 255, 255, 255}},
                                      {"Top Right", FEVALUE_COLOR, {255, 255, 255, 255}},
                                      {"Bottom Right", FEVALUE_COLOR, {255, 255, 255, 255}},
                                      {"Bottom Left", FEVALUE_COLOR, {255, 255, 255, 255}}};
constexpr PropertySpec kAnimImage[] = {{"Upper Left", FEVALUE_VECTOR2, {0, 0}},
                                       {"Lower Right", FEVALUE_VECTOR2, {1, 1}},
                                       {"Frame Number", FEVALUE_INT, {0}}};

struct KindSpec {
  const char* name;
  uint32_t kind;
};
constexpr KindSpec kKinds[] = {{"Image", FE_IMAGE},     {"CBV Image", FE_CBV_IMAGE}, {"Anim Image", FE_ANIM_IMAGE},
                               {"Simple Image", FE_SIMPLE_IMAGE}, {"String", FE_STRING},  {"Model", FE_MODEL},
                               {"Movie", FE_MOVIE},     {"Effect", FE_EFFECT},       {"List", FE_LIST},
                               {"Group", FE_GROUP},     {"Code List", FE_CODE_LIST}};

// The properties past the base five: index 5 on.
const PropertySpec* extras(uint32_t kind, uint32_t* count) {
  switch (kind) {
    case FE_IMAGE: *count = 2; return kImage;
    case FE_CBV_IMAGE: *count = 6; return kCbvImage;
    case FE_ANIM_IMAGE: *count = 3; return kAnimImage;
    default: *count = 0; return nullptr;
  }
}

// Counting index up from 0 until this returns null visits a kind's properties in block order,
// which the loops below rely on. A kind without extras still has the base five, so its first null
// is at index 5.
const PropertySpec* propertySpec(uint32_t kind, uint32_t index) {
  if (index < 5) return &kBase[index];
  uint32_t count = 0;
  const PropertySpec* more = extras(kind, &count);
  return index - 5 < count ? &more[index - 5] : nullptr;
}

int32_t clampChannel(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

uint32_t FEValueSize(uint32_t type) {
  static constexpr uint32_t kSizes[] = {4, 4, 4, 8, 12, 16, 16, 1};
  return type < 8 ? kSizes[type] : 0;
}

bool FEPropertyType(uint32_t kind, uint32_t index, uint8_t* type) {
  const PropertySpec* spec = propertySpec(kind, index);
  if (spec) *type = spec->type;
  return spec != nullptr;
}

uint32_t FEKindBlockSize(uint32_t kind) {
  uint32_t bytes = 0;
  // The base five take 16 + 12 + 12 + 16 + 12 = 68 bytes. An image adds two 8-byte corners for 84,
  // and an animated image a further 4-byte int for 88.
  for (uint32_t i = 0; const PropertySpec* spec = propertySpec(kind, i); ++i) bytes += FEValueSize(spec->type);
  return bytes;
}

uint32_t FEColor_Pack(const FEColor& c) {
  const uint32_t alpha = c.a < 0 ? 0 : static_cast<uint32_t>(std::min(c.a, 255));
  return alpha << 24 | static_cast<uint32_t>(clampChannel(c.r)) << 16 | static_cast<uint32_t>(clampChannel(c.g)) << 8 |
         static_cast<uint32_t>(clampChannel(c.b));
}

FEColor FEColor_FromPacked(uint32_t argb) {
  return {static_cast<int32_t>(argb & 0xFF), static_cast<int32_t>(argb >> 8 & 0xFF),
          static_cast<int32_t>(argb >> 16 & 0xFF), static_cast<int32_t>(argb >> 24)};
}

// Sums are left unclamped: 200 + 100 stays 300, so a later subtraction of 100 gives 200 again.
// FEColor_Pack does the clamping.
FEColor FEColor_Add(const FEColor& a, const FEColor& b) { return {a.b + b.b, a.g + b.g, a.r + b.r, a.a + b.a}; }

FEColor FEColor_Subtract(const FEColor& a, const FEColor& b) { return {a.b - b.b, a.g - b.g, a.r - b.r, a.a - b.a}; }

FEColor FEColor_Modulate(const FEColor& a, const FEColor& b) {
  constexpr float kInverse255 = 0.003921569f;
  auto one = [](int32_t x, int32_t y) {
    // Scales both channels to 0..1 and the product back to 0..255: 128 and 128 give about 64.25,
    // which the cast cuts to 64.
    const float product = static_cast<float>(clampChannel(x)) * kInverse255 * static_cast<float>(clampChannel(y)) *
                          kInverse255 * 255.0f;
    return static_cast<int32_t>(product);
  };
  return {one(a.b, b.b), one(a.g, b.g), one(a.r, b.r), one(a.a, b.a)};
}

void FETypeLib::Build() {
  // Emptying first keeps a repeated Build from listing each kind twice.
  Clear();
  for (const KindSpec& spec : kKinds) {
    auto* node = new FEKindNode;
    node->SetName(spec.name);
    node->kind = spec.kind;
    uint32_t offset = 0;
    for (uint32_t i = 0; const PropertySpec* property = propertySpec(spec.kind, i); ++i) {
      auto* entry = new FEPropertyNode;
      entry->SetName(property->name);
      entry->type = property->type;
      entry->size = FEValueSize(property->type);
      entry->offset = offset;
      // The block stores these two types as integers, so copying the table's float bits would give
      // a wrong default. The other types are copied as floats.
      if (property->type == FEVALUE_COLOR || property->type == FEVALUE_INT) {
        int32_t words[4];
        for (int k = 0; k < 4; ++k) words[k] = static_cast<int32_t>(property->value[k]);
        if (property->type == FEVALUE_COLOR) {
          // Swaps red and blue to match the field order of FEColor.
          const int32_t bgra[4] = {words[2], words[1], words[0], words[3]};
          std::memcpy(entry->defaultValue, bgra, 16);
        } else {
          std::memcpy(entry->defaultValue, words, 4);
        }
      } else {
        std::memcpy(entry->defaultValue, property->value, entry->size);
      }
      // Values are packed without padding: an image's "Lower Right" lands at 68 + 8 = 76 bytes.
      offset += entry->size;
      node->properties.Append(entry);
    }
    kinds.Append(node);
  }
}

const FEKindNode* FETypeLib::Find(uint32_t kind) const {
  for (const FEKindNode* node = FEFirst<FEKindNode>(kinds); node; node = FENext(node))
    if (node->kind == kind) return node;
  return nullptr;
}
