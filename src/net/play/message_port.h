#pragma once
// Messages of the message port, packed back to back in one block:
//
//   kind          1 byte
//   count         1 byte: number of values
//   small values  min(count, 2) bytes: the first two values, one byte each
//   large values  4 x (count - 2) bytes: the others, 32-bit little-endian
//   string count  1 byte
//   strings       zero-terminated texts
//
// A message is at most 50 bytes. A receiver accepts at most 9 values and 9
// strings a message, and a block whose last message ends exactly at its end.
//
// The message port carries such messages on one stream of a session: each
// message goes out at once, or, while batching, several travel in one block
// of at most 50 bytes (a message is never split). Every block received is
// checked whole before any of its messages is handed on.

#include <cstdint>

#include "net/nil/nil_alloc.h"
#include "net/nil/stream.h"

struct NILXStreamTable;

constexpr int NETMSG_MAX_BYTES = 50;
constexpr int NETMSG_MAX_VALUES = 9;
constexpr int NETMSG_MAX_STRINGS = 9;

struct NetMessage {
  uint8_t kind = 0;
  int count = 0;
  int32_t values[NETMSG_MAX_VALUES] = {};
  int stringCount = 0;
  const char* strings[NETMSG_MAX_STRINGS] = {};  // into the block it was read from
};

// Writes the message into out (NETMSG_MAX_BYTES); its length, or -1 (reported)
// when a small value is outside 0-255, a count is too large or the message
// does not fit.
int NETMSG_Encode(const NetMessage& message, uint8_t* out);

using NetMessageHandler = void (*)(void* context, const NetMessage& message);
// Checks the whole block first, then hands each message to handler; false
// (reported) and no message handed on when the block breaks the format.
bool NETMSG_Decode(const uint8_t* block, int size, NetMessageHandler handler, void* context);

class CNetMessagePort final : public NILXStreamListener, public NILCounted<CNetMessagePort> {
 public:
  static constexpr const char* kTag = "CNetMessagePort";
  static constexpr int kQueueSize = 20;
  // Blocks the stream refused for now, kept in order for the next send or poll.
  static constexpr int kHeldBlocks = 8;
  // Receives every block that arrives (checked by the receiver's decoder).
  using BlockHandler = void (*)(void* context, const uint8_t* block, int size);

  // Opens the port's stream on channel of the session's table; check Valid().
  CNetMessagePort(NILXStreamTable* table, int32_t channel, int32_t kind, BlockHandler handler, void* context);
  ~CNetMessagePort();
  bool Valid() const { return writer != nullptr; }

  // Encodes and sends (or batches) one message; false when it cannot be
  // encoded or had to be dropped (reported).
  bool Send(uint8_t kind, int count, const int32_t* values, int stringCount, const char* const* strings);
  // One encoded message of at most NETMSG_MAX_BYTES bytes, sent or batched alike.
  bool SendEncoded(const uint8_t* bytes, int length);
  void SetBatching(bool on) { batching = on; }
  // Stops batching and sends what is buffered.
  void ResetPending();
  // Offers the held blocks to the stream again.
  void Poll();
  int HeldBlocks() const { return heldCount; }

  int32_t OnData(NILXStreamReader* reader) override;

 private:
  // Hands one block to the stream: sent (0, or 6 without readers), held for
  // a retry while the queue is full, dropped (reported) otherwise.
  bool Deliver(const uint8_t* block, int length);
  bool Flush();

  NILXStreamTable* table;
  NILXStreamWriter* writer = nullptr;
  BlockHandler handler;
  void* context;
  uint8_t buffer[NETMSG_MAX_BYTES] = {};
  int fill = 0;
  bool batching = false;
  struct Held {
    uint8_t bytes[NETMSG_MAX_BYTES];
    int length;
  };
  Held held[kHeldBlocks] = {};
  int heldFirst = 0;
  int heldCount = 0;
};
