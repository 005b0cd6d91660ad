// Feeds two frame records and a fraction to the replay playback's decoder:
// byte 0 the fraction in hundredths (mod 101), bytes 1-2 the size of record A
// (little-endian, cut to what follows), then A, then record B. A record is
// taken whole or refused whole (an empty side holds no handle); a taken pair
// shows exactly the handles the records hold, at finite positions.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "cmn/ai/choreo/choreo_frame.h"
#include "platform/runtime/print.h"

namespace {

// An empty side is no record: it holds no handle.
bool Indexed(const uint8_t* data, int size, ChoreoRecordIndex& index) {
  if (size == 0) {
    for (int h = 0; h < CHOREO_HANDLES; ++h) index.offset[h] = -1;
    return true;
  }
  return CHOREO_IndexRecord(data, size, index);
}

bool Finite(const CFVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  PRINT_setchannel(PRINT_GENERAL, false);
  const float f = static_cast<float>(data[0] % 101) * 0.01f;
  size_t sizeA = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
  if (sizeA > size - 3) sizeA = size - 3;
  const uint8_t* a = data + 3;
  const uint8_t* b = a + sizeA;
  const int sizeB = static_cast<int>(size - 3 - sizeA);
  static ChoreoFrame frame;
  const ChoreoRink rink{1900.0f, 1.5707964f, 65.237f};
  CHOREO_BuildFrame(a, static_cast<int>(sizeA), b, sizeB, f, rink, frame);
  ChoreoRecordIndex ia, ib;
  const bool taken = Indexed(a, static_cast<int>(sizeA), ia) && Indexed(b, sizeB, ib);
  if (taken == frame.refused) __builtin_trap();
  if (!taken) return 0;
  for (int handle = 0; handle < CHOREO_HANDLES; ++handle) {
    const ChoreoPose& pose = frame.pose[handle];
    const int presence = handle == 41 ? 0 : (ia.offset[handle] >= 0 ? 1 : 0) | (ib.offset[handle] >= 0 ? 2 : 0);
    if (pose.presence != presence) __builtin_trap();
    if (presence != 0 && (!Finite(pose.position) || !Finite(pose.velocity))) __builtin_trap();
    if (pose.animCount < 0 || pose.animCount > CHOREO_MAX_LAYERS) __builtin_trap();
  }
  return 0;
}
