#pragma once
// The replay frame record of the match objects, one per simulation step.
//
// A record is a run of chunks in handle order, each opening with a 32-bit
// kind word and a 32-bit header whose bits 0-5 hold the handle; an end chunk
// (kind 1, handle 63) closes it. Little-endian 32-bit words throughout.
//   kind 3  figure driven by the AI, 24 bytes, then 0-4 kind-4 layers of 12
//           bytes and, for a skater without his helmet, a kind-8 helmet of 36
//   kind 2  figure on the bench, 8 bytes
//   kind 7  net (handles 44, 45), 12 bytes
//   kind 5  puck (handle 46), 16 bytes, then a kind-6 contact of 12 bytes
// Positions are whole units in signed 16 bits, angles 1024ths of a turn,
// animation times 256ths of a frame, play rates 65536ths.
//
// Reading trusts nothing: a record is indexed whole (kinds, handles, sizes,
// order) before any chunk is decoded, and a record that fails is refused.

#include <cstdint>

#include "platform/math/vecmath.h"

constexpr int CHOREO_HANDLES = 47;
constexpr int CHOREO_MAX_LAYERS = 4;
constexpr int CHOREO_END_HANDLE = 63;
constexpr int CHOREO_LAST_HANDLE = 46;
constexpr int CHOREO_LOOSE_HELMETS = 3;

enum ChoreoChunkKind : uint32_t {
  CHOREO_CHUNK_END = 1,
  CHOREO_CHUNK_BENCH = 2,
  CHOREO_CHUNK_FIGURE = 3,
  CHOREO_CHUNK_LAYER = 4,
  CHOREO_CHUNK_PUCK = 5,
  CHOREO_CHUNK_CONTACT = 6,
  CHOREO_CHUNK_NET = 7,
  CHOREO_CHUNK_HELMET = 8,
};

constexpr int CHOREO_FIGURE_BYTES = 24;
constexpr int CHOREO_LAYER_BYTES = 12;
constexpr int CHOREO_HELMET_BYTES = 36;
constexpr int CHOREO_BENCH_BYTES = 8;
constexpr int CHOREO_NET_BYTES = 12;
constexpr int CHOREO_PUCK_BYTES = 16;
constexpr int CHOREO_CONTACT_BYTES = 12;
constexpr int CHOREO_END_BYTES = 8;

// The largest record: 44 AI-driven figures with four layers each, every loose
// helmet, both nets, the puck with its contact and the end chunk.
constexpr int CHOREO_RECORD_BYTES = 44 * (CHOREO_FIGURE_BYTES + CHOREO_MAX_LAYERS * CHOREO_LAYER_BYTES) +
                                    CHOREO_LOOSE_HELMETS * CHOREO_HELMET_BYTES + 2 * CHOREO_NET_BYTES +
                                    CHOREO_PUCK_BYTES + CHOREO_CONTACT_BYTES + CHOREO_END_BYTES;
static_assert(CHOREO_RECORD_BYTES == 3336);

// Binary angles: 1024 units a turn.
constexpr float CHOREO_ANGLE_TO_UNITS = 162.97f;
constexpr float CHOREO_UNITS_TO_ANGLE = 0.0061359f;

// One animation as a figure chunk or a layer carries it.
struct ChoreoAnim {
  int32_t id = 0;          // 12 bits
  int32_t length = 0;      // frames, truncated (10 bits in the figure chunk and a layer)
  float time = 0.0f;       // frames, 256ths kept (18 bits)
  float rate = 0.0f;       // 0: frozen or none
  bool looping = false;
  bool frozen = false;
  float blendIn = 0.0f;    // layers: frames, rounded (6 bits)
  float weight = 0.0f;     // layers: 0..1, 255ths kept
};

// A figure: kind 3 (AI-driven) or kind 2 (on the bench).
struct ChoreoFigure {
  uint32_t kind = CHOREO_CHUNK_FIGURE;
  int32_t handle = 0;
  bool mirrored = false;   // kind 3: request flag 0x08; kind 2: handedness word 0
  int32_t attach = 0;      // 0-7
  bool helmetOn = true;
  bool partFlags = false;
  float facing = 0.0f;     // radians
  float x = 0.0f;
  float z = 0.0f;
  ChoreoAnim primary;
  int32_t layerCount = 0;
  ChoreoAnim layers[CHOREO_MAX_LAYERS];
  bool hasHelmet = false;  // a kind-8 chunk follows
  Vector4 helmetRotation{0.0f, 0.0f, 0.0f, 1.0f};
  Vector3 helmetPosition{0.0f, 0.0f, 0.0f};
  bool benchNegative = false;  // kind 2: x <= 0
};

struct ChoreoNet {
  int32_t handle = 44;
  float facing = 0.0f;
  float x = 0.0f;
  float z = 0.0f;
};

struct ChoreoPuck {
  bool held = false;
  float y = 0.0f;
  Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f};  // 127ths kept
  float x = 0.0f;
  float z = 0.0f;
  bool hasContact = true;
  float contactValue = -1.0f;  // 127ths kept
  Vector3 contactVector{0.0f, 0.0f, 0.0f};
};

// Handles 0-17 and 20-37: the skaters, the only figures with a loose helmet.
bool CHOREO_IsSkater(int handle);

// Radians as binary angle units (10 bits, truncated as every value of the
// record is, through FloatToInt) and back.
uint32_t CHOREO_AngleUnits(float radians);
float CHOREO_UnitsAngle(uint32_t units);

// A bounded writer over a caller's buffer: a chunk that does not fit is not
// written and the writer is marked failed.
class ChoreoWriter {
 public:
  ChoreoWriter(uint8_t* buffer, int capacity) : buffer_(buffer), capacity_(capacity) {}
  bool Figure(const ChoreoFigure& figure);
  bool Net(const ChoreoNet& net);
  bool Puck(const ChoreoPuck& puck);
  bool End();
  int Size() const { return size_; }
  bool Failed() const { return failed_; }

 private:
  bool Room(int bytes);
  void Word(uint32_t word);
  void Layer(const ChoreoAnim& layer);
  uint8_t* buffer_;
  int capacity_;
  int size_ = 0;
  bool failed_ = false;
};

// Where each handle's chunk starts in a record (-1: none) and its bytes.
struct ChoreoRecordIndex {
  int32_t offset[CHOREO_HANDLES];
  int32_t bytes[CHOREO_HANDLES];
};

// Checks a whole record and indexes it; false (debug print naming what and
// where) for a kind outside 1-8 or out of place, a handle above 46 (63 only
// in the end chunk), more than four layers, a chunk running past the end,
// handles that do not grow, a missing end chunk or bytes after it.
bool CHOREO_IndexRecord(const uint8_t* data, int size, ChoreoRecordIndex& index);

// Decoders of an indexed chunk (the offset of an index that accepted the record).
void CHOREO_ReadFigure(const uint8_t* chunk, int bytes, ChoreoFigure& figure);
void CHOREO_ReadNet(const uint8_t* chunk, ChoreoNet& net);
void CHOREO_ReadPuck(const uint8_t* chunk, ChoreoPuck& puck);
