/*
 * Turns numbered payloads into framed bytes for the serial line and finds whole frames again in a
 * byte stream that may start mid-frame or carry noise. Received bytes gather in the reader's
 * buffer; Next drops leading bytes that cannot begin a frame, waits for as many bytes as the
 * length byte calls for, then checks line end and checksum before copying the frame out. Callers
 * repeat Next until it returns false, since one read can bring several frames.
 */
#include "net/serial/serial_frame.h"

#include <algorithm>
#include <cstring>

#include "net/modules/comm_module.h"
#include "platform/runtime/print.h"

namespace sootwire {
namespace {

constexpr int kHeaderBytes = 12;

// Judges only the bytes that have arrived, so a header cut off by the end of a read is kept; with
// three bytes the complement is not yet there to compare.
bool couldStart(const uint8_t* at, int available) {
  if (available >= 1 && at[0] != 'G') return false;
  if (available >= 2 && at[1] != 'S') return false;
  if (available >= 4 && (at[2] ^ 0xFF) != at[3]) return false;
  return true;
}

}  // namespace

uint32_t SerialChecksum(const uint8_t* bytes, int length) {
  uint32_t sum = 0;
  for (int i = 0; i < length; ++i) sum = sum * 13 + bytes[i];
  return sum & 0xFFFF;
}

int WriteSerialFrame(uint8_t* out, int room, uint32_t sequence, uint32_t acknowledgement, const uint8_t* payload,
                     int length) {
  if (length < 0 || length > kSerialFrameMaximumPayload || length + kSerialFrameOverhead > room) return -1;
  out[0] = 'G';
  out[1] = 'S';
  out[2] = static_cast<uint8_t>(length);
  out[3] = static_cast<uint8_t>(length ^ 0xFF);
  PutLE32(out + 4, sequence);
  PutLE32(out + 8, acknowledgement);
  if (length) std::memcpy(out + kHeaderBytes, payload, static_cast<size_t>(length));
  PutLE16(out + kHeaderBytes + length, SerialChecksum(out + 4, 8 + length));
  out[kHeaderBytes + length + 2] = '\r';
  out[kHeaderBytes + length + 3] = '\n';
  return length + kSerialFrameOverhead;
}

int SerialFrameReader::Append(const uint8_t* data, int length) {
  int taken = std::min(length, Room());
  if (taken > 0) std::memcpy(Space(), data, static_cast<size_t>(taken));
  fill += std::max(taken, 0);
  return std::max(taken, 0);
}

void SerialFrameReader::Discard(int count) {
  std::memmove(buffer, buffer + count, static_cast<size_t>(fill - count));
  fill -= count;
}

void SerialFrameReader::Synchronise() {
  int start = 0;
  while (start < fill && !couldStart(buffer + start, fill - start)) ++start;
  if (start) Discard(start);
}

bool SerialFrameReader::Next(SerialFrame* frame) {
  for (;;) {
    Synchronise();
    if (fill < 4) return false;
    int length = buffer[2];
    int total = length + kSerialFrameOverhead;
    // A payload of 5 makes a frame of 21 bytes; the longest, 255, makes 271, well under the 2048
    // the buffer holds, so an unfinished frame cannot fill it.
    if (fill < total) return false;
    const uint8_t* end = buffer + kHeaderBytes + length;
    bool good = end[2] == '\r' && end[3] == '\n' && GetLE16(end) == SerialChecksum(buffer + 4, 8 + length);
    if (good && length > maximumPayload) {
      PRINT_print(PRINT_CONNECTION, "SerialFrameReader::Next - frame of %d bytes, records hold %d\n", length,
                  maximumPayload);
      good = false;
    }
    if (!good) {
      // Clearing the first byte makes the next pass look for a start past it.
      buffer[0] = 0;
      ++dropped;
      continue;
    }
    frame->length = length;
    frame->sequence = GetLE32(buffer + 4);
    frame->acknowledgement = GetLE32(buffer + 8);
    std::memcpy(frame->payload, buffer + kHeaderBytes, static_cast<size_t>(length));
    Discard(total);
    return true;
  }
}

}  // namespace sootwire
