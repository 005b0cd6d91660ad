#pragma once
// Encoders of animation data blocks and bank records, so that every
// animation fixture is made by the project: key frames, float tracks, angle
// and state tracks, scalar and vector streams, and the three quantised
// rotation streams. Streams are quantised closed-loop: each delta is chosen
// against the value the decoder will have reached, so errors do not drift.
//
// A block's 32-bit address fields hold offsets into its own bytes until it is
// placed: Place copies it to its final address and adds that address to them;
// AddBankModule writes the blocks into a module section with relocations.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modgen/module_writer.h"

namespace modgen::anim {

struct Block {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> addressFields;  // offsets of 32-bit fields holding offsets into bytes
  uint32_t start = 0;                   // offset of the type word (types 22 and 23 keep room in front)
  // 32-bit fields the module loader fills with the value of an imported
  // symbol (an event key's "event." name); Place leaves them as they are.
  std::vector<std::pair<uint32_t, std::string>> imports;
};

// Copies the block to at (which must lie below 4 GB) and relocates its address fields.
// Returns the address of the block's type word.
uint8_t* Place(const Block& block, uint8_t* at);

// Key frames: per bone the signature codes (0 quaternion, 1 Euler degrees, 2
// translation); per frame the floats in list order.
Block KeyFrameAnim(const std::vector<std::vector<uint32_t>>& codes, const std::vector<std::vector<float>>& frames);
// Per frame one float per destination index.
Block FloatTrackSet(const std::vector<uint16_t>& indexes, const std::vector<std::vector<float>>& frames);
// Samples in degrees for frames 0, step, 2·step ...; (frames - 1) / step + 2 of them.
Block AngleTrack(uint16_t frames, int step, bool looping, const std::vector<float>& degrees);

struct StateKey {
  float time;
  std::vector<uint32_t> fields;  // one value per descriptor
};
Block StateTrack(uint16_t duration, const std::vector<uint16_t>& descriptors, const std::vector<StateKey>& keys);

// A stream's keys: values[key][track] (one float for scalar streams, three
// for vector streams, a quaternion x, y, z, w for rotation streams).
struct StreamSource {
  int shift = 3;                   // 2^shift keys a block
  std::vector<uint16_t> frames;    // frames of keys 1.. (empty: key k at frame k)
};
Block ScalarStream(const StreamSource& source, const std::vector<uint16_t>& indexes,
                   const std::vector<std::vector<float>>& values, const std::vector<uint16_t>& constantIndexes = {},
                   const std::vector<float>& constantValues = {});
Block VectorStream(const StreamSource& source, const std::vector<uint16_t>& indexes,
                   const std::vector<std::vector<std::array<float, 3>>>& values,
                   const std::vector<uint16_t>& constantIndexes = {},
                   const std::vector<std::array<float, 3>>& constantValues = {});
using Quaternion = std::array<float, 4>;
// The quaternion of Euler angles in degrees (x applied first, then y, then z).
Quaternion EulerQuaternion(float x, float y, float z);
// type 17 or 18.
Block QuatStream(int type, const StreamSource& source, const std::vector<uint8_t>& bones,
                 const std::vector<std::vector<Quaternion>>& values, const std::vector<uint8_t>& constantBones = {},
                 const std::vector<Quaternion>& constantValues = {});

// One track of an axis rotation stream: fixed angles a0, a1 (radians) around
// an animated angle (radians per key) on the mode's axis (0 x, 1 y, 2 z).
struct AxisTrack {
  uint8_t bone = 0;
  int mode = 0;
  float a0 = 0, a1 = 0;
  std::vector<float> angles;
};
Block AxisRotStream(const StreamSource& source, const std::vector<AxisTrack>& tracks);

// An event track's key: the event's full name ("event.SFX"), the time in
// frames and the handler's two words (the first a float value).
struct EventKey {
  std::string event;
  float time = 0;
  float value = 0;
  uint32_t extra = 0;
};
// Keys in the order given (ascending by time); each key's id field imports its event name.
Block EventTrack(const std::vector<EventKey>& keys);

// An entry of an animation's property table (types 15, 22, 23); id 1 is "FPS".
struct Property {
  uint16_t id = 0;
  int32_t value = 0;
};

// Delta streams, quantised closed-loop to width-bit deltas (4, 8 or 16; any
// other width writes no rows, so the decoder keeps the initial values):
// values[key][track], tracks in destination order (four a destination, x, y,
// z, w, for types 11 and 13). Types 10 and 11 have key k at frame k; types 12
// and 13 have key 0 at frame 0 and the frames of keys 1.. given.
Block DeltaFrameAnim(int type, int width, const std::vector<uint16_t>& destinations,
                     const std::vector<std::vector<float>>& values);
Block DeltaKeyAnim(int type, int width, const std::vector<uint16_t>& frames, const std::vector<uint16_t>& destinations,
                   const std::vector<std::vector<float>>& values);

// The channels of one animation with its duration and property table; each
// child is placed inside the block on an 8-byte boundary.
Block CompositeAnim(uint16_t duration, const std::vector<Block>& children, const std::vector<Property>& properties = {});

// The 16-bit form of a float of magnitude below 2 (sign, 7 exponent bits, 8
// mantissa bits), rounded to the nearest.
uint16_t ShortFloatBits(float value);

// A vector track of 16-bit keys (type 23): values[key][track] quantised by
// each track's scale (empty scales: the largest magnitude of a component over
// 32767, so every key fits).
struct ShortVecSource {
  std::vector<uint16_t> frames;  // frames of keys 1.. (empty: key k at frame k)
  std::vector<uint16_t> indexes;
  std::vector<std::array<float, 3>> scales;
  std::vector<std::vector<std::array<float, 3>>> values;
  std::vector<uint16_t> constantIndexes;
  std::vector<std::array<float, 3>> constantValues;
  std::vector<Property> properties;
};
Block ShortVecTrack(const ShortVecSource& source);

// A rotation track of ShortFloat keys (type 22): rotations[key][track] of the
// bones, and optionally a vector track written with the same keys.
struct ShortQuatSource {
  std::vector<uint16_t> frames;
  std::vector<uint8_t> bones;
  std::vector<std::vector<Quaternion>> rotations;
  std::vector<uint8_t> constantBones;
  std::vector<Quaternion> constantRotations;
  std::vector<Property> properties;
  std::optional<ShortVecSource> vectors;
};
Block ShortQuatAnim(const ShortQuatSource& source);

// An entry of a bank's property-name table.
struct PropertyName {
  std::string name;
  uint16_t id = 0;
};

// Adds a section holding the blocks and an "AnimationBank" record named
// bankName (animation names sorted with their blocks, and the property names
// sorted, none giving a null table) to the module.
void AddBankModule(Module* module, const std::string& section, const std::string& bankName,
                   const std::vector<std::pair<std::string, Block>>& animations,
                   const std::vector<PropertyName>& properties = {});

}  // namespace modgen::anim
