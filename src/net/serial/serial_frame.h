#pragma once
// Frames of the serial line: "G", "S", the payload length n and its
// complement, the sequence and acknowledgement words (little-endian), the
// payload, a 16-bit checksum (low byte first) and carriage return, line feed.
// The checksum runs over the words and the payload: r = r * 13 + byte.

#include <cstdint>

namespace sootwire {

constexpr int kSerialFrameOverhead = 16;
constexpr int kSerialFrameMaximumPayload = 255;
constexpr int kSerialReadBufferBytes = 2048;

// The checksum of the bytes.
uint32_t SerialChecksum(const uint8_t* bytes, int length);
// Writes one frame at out: its length, or -1 when room cannot hold it or the
// payload is longer than a frame carries.
int WriteSerialFrame(uint8_t* out, int room, uint32_t sequence, uint32_t acknowledgement, const uint8_t* payload,
                     int length);

struct SerialFrame {
  int length;
  uint32_t sequence;
  uint32_t acknowledgement;
  uint8_t payload[kSerialFrameMaximumPayload];
};

// Collects line bytes and takes whole frames out of them, skipping whatever
// cannot start or complete a good frame.
class SerialFrameReader {
 public:
  // Frames whose payload is longer than maximumPayload are dropped as corrupt.
  explicit SerialFrameReader(int maximumPayload) : maximumPayload(maximumPayload) {}
  // Where the next bytes go and how many fit; Added says how many came.
  uint8_t* Space() { return buffer + fill; }
  int Room() const { return kSerialReadBufferBytes - fill; }
  void Added(int count) { fill += count; }
  // Copies bytes in as far as they fit; the count taken.
  int Append(const uint8_t* data, int length);
  // The next good frame, removed from the buffer; false when none is whole yet.
  bool Next(SerialFrame* frame);
  void Clear() { fill = 0; }
  int Fill() const { return fill; }
  // Frames dropped for a bad checksum, a missing line end or an overlong payload.
  int Dropped() const { return dropped; }

 private:
  void Synchronise();
  void Discard(int count);

  int maximumPayload;
  int fill = 0;
  int dropped = 0;
  uint8_t buffer[kSerialReadBufferBytes];
};

}  // namespace sootwire
