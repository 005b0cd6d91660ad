/*
 * Packs small messages into byte blocks and moves them over one stream. An outgoing message runs
 * from Send through NETMSG_Encode to SendEncoded, which passes it to Deliver or, while batching,
 * gathers it in buffer until Flush. Deliver offers a block to the stream writer and parks it in
 * the held ring when there is no room; Poll empties that ring oldest first. Incoming blocks reach
 * OnData, which hands them on undecoded for NETMSG_Decode to split. Without a writer nothing gets
 * buffered or held, so Flush and Poll then do nothing.
 */
#include "net/play/message_port.h"

#include <cstring>

#include "net/nil/nil.h"
#include "net/nil/session.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/debug_break.h"
#include "platform/runtime/print.h"

namespace {

// Reads one message at offset; the offset behind it, or -1 when it breaks the format.
int readMessage(const uint8_t* block, int size, int offset, NetMessage* message) {
  if (size - offset < 2) return -1;
  message->kind = block[offset];
  const int count = block[offset + 1];
  if (count > NETMSG_MAX_VALUES) return -1;
  offset += 2;
  const int small = count < 2 ? count : 2;
  const int large = count - small;
  // One test covers the values and the string count byte: five values need 2 + 4 x 3 + 1 = 15
  // bytes behind the two-byte header. The unchecked reads below rely on it.
  if (size - offset < small + 4 * large + 1) return -1;
  message->count = count;
  for (int i = 0; i < small; ++i) message->values[i] = block[offset++];
  for (int i = 0; i < large; ++i, offset += 4)
    message->values[small + i] = static_cast<int32_t>(GetLE32(block + offset));
  const int strings = block[offset++];
  if (strings > NETMSG_MAX_STRINGS) return -1;
  message->stringCount = strings;
  for (int i = 0; i < strings; ++i) {
    // The search stops at the block's end, so a text without its zero is refused, and so is one
    // that is missing altogether.
    const void* end = std::memchr(block + offset, 0, static_cast<size_t>(size - offset));
    if (!end) return -1;
    message->strings[i] = reinterpret_cast<const char*>(block + offset);
    offset = static_cast<int>(static_cast<const uint8_t*>(end) - block) + 1;
  }
  return offset;
}

}  // namespace

int NETMSG_Encode(const NetMessage& message, uint8_t* out) {
  if (message.count < 0 || message.count > NETMSG_MAX_VALUES || message.stringCount < 0 ||
      message.stringCount > NETMSG_MAX_STRINGS) {
    PRINT_print(PRINT_CONNECTION, "NETMSG_Encode - kind %d: %d values, %d strings refused\n", message.kind,
                message.count, message.stringCount);
    return -1;
  }
  int length = 0;
  out[length++] = message.kind;
  out[length++] = static_cast<uint8_t>(message.count);
  for (int i = 0; i < message.count; ++i) {
    // The cast makes a negative value huge, so among the first two values the test against 255
    // refuses -1 as well as 256.
    const uint32_t value = static_cast<uint32_t>(message.values[i]);
    if (i < 2) {
      if (value > 255) {
        PRINT_print(PRINT_CONNECTION, "NETMSG_Encode - kind %d: value %d does not fit a byte\n", message.kind,
                    message.values[i]);
        return -1;
      }
      out[length++] = static_cast<uint8_t>(value);
      continue;
    }
    if (length + 4 > NETMSG_MAX_BYTES) return -1;
    for (int b = 0; b < 4; ++b) out[length++] = static_cast<uint8_t>(value >> (8 * b));
  }
  if (length + 1 > NETMSG_MAX_BYTES) return -1;
  out[length++] = static_cast<uint8_t>(message.stringCount);
  for (int i = 0; i < message.stringCount; ++i) {
    const char* text = message.strings[i] ? message.strings[i] : "";
    const int bytes = static_cast<int>(std::strlen(text)) + 1;
    // Nine values use 2 + 2 + 28 + 1 = 33 bytes, which leaves 17 for the texts and their zeros.
    if (length + bytes > NETMSG_MAX_BYTES) {
      PRINT_print(PRINT_CONNECTION, "NETMSG_Encode - kind %d does not fit %d bytes\n", message.kind,
                  NETMSG_MAX_BYTES);
      return -1;
    }
    std::memcpy(out + length, text, static_cast<size_t>(bytes));
    length += bytes;
  }
  return length;
}

bool NETMSG_Decode(const uint8_t* block, int size, NetMessageHandler handler, void* context) {
  if (!block || size <= 0) {
    PRINT_print(PRINT_CONNECTION, "NETMSG_Decode - empty block\n");
    return false;
  }
  // One object serves both passes and is not cleared between messages: a handler must go by count
  // and stringCount, as entries beyond them may be left from an earlier message.
  NetMessage message;
  for (int offset = 0; offset < size;) {
    offset = readMessage(block, size, offset, &message);
    if (offset < 0) {
      PRINT_print(PRINT_CONNECTION, "NETMSG_Decode - malformed message in a block of %d bytes, dropped\n", size);
      return false;
    }
  }
  // The first pass proved that each message parses, so the offset needs no check here.
  for (int offset = 0; offset < size;) {
    offset = readMessage(block, size, offset, &message);
    handler(context, message);
  }
  return true;
}

CNetMessagePort::CNetMessagePort(NILXStreamTable* streams, int32_t channel, int32_t kind, BlockHandler onBlock,
                                 void* handlerContext)
    : table(streams), handler(onBlock), context(handlerContext) {
  if (!table) {
    DebugBreakIfDebugged("CNetMessagePort - no session\n");
    return;
  }
  writer = BufferedStream(table, channel, kind, NETMSG_MAX_BYTES, this, kQueueSize, 1);
}

CNetMessagePort::~CNetMessagePort() {
  if (writer) CloseStream(table, writer->stream);
}

bool CNetMessagePort::Send(uint8_t kind, int count, const int32_t* values, int stringCount,
                           const char* const* strings) {
  NetMessage message;
  message.kind = kind;
  message.count = count;
  message.stringCount = stringCount;
  // Copies no more than the arrays hold but keeps the counts as given, so ten values are not cut
  // to nine: NETMSG_Encode refuses the message.
  for (int i = 0; i < count && i < NETMSG_MAX_VALUES; ++i) message.values[i] = values[i];
  for (int i = 0; i < stringCount && i < NETMSG_MAX_STRINGS; ++i) message.strings[i] = strings[i];
  uint8_t bytes[NETMSG_MAX_BYTES];
  const int length = NETMSG_Encode(message, bytes);
  return length >= 0 && SendEncoded(bytes, length);
}

bool CNetMessagePort::SendEncoded(const uint8_t* bytes, int length) {
  if (!writer || !bytes || length < 1 || length > NETMSG_MAX_BYTES) {
    PRINT_print(PRINT_CONNECTION, "CNetMessagePort::SendEncoded - a message of %d bytes refused\n", length);
    return false;
  }
  if (!batching) return Deliver(bytes, length);
  bool sent = true;
  // Several messages share at most 49 bytes: with 30 buffered, 19 more still fit, while 20 send
  // the 30 off first. A lone message may fill all 50. The result speaks of the earlier batch; the
  // new message is buffered either way.
  if (fill > 0 && fill + length > NETMSG_MAX_BYTES - 1) sent = Flush();
  std::memcpy(buffer + fill, bytes, static_cast<size_t>(length));
  fill += length;
  return sent;
}

void CNetMessagePort::ResetPending() {
  batching = false;
  Flush();
}

bool CNetMessagePort::Flush() {
  if (fill == 0) return true;
  const bool sent = Deliver(buffer, fill);
  // Cleared even when Deliver dropped the batch, so the next message starts a fresh block.
  fill = 0;
  return sent;
}

void CNetMessagePort::Poll() {
  while (heldCount > 0) {
    Held& first = held[heldFirst];
    const int32_t result = writer->Send(NILAll(), 0, first.bytes, first.length);
    // No room yet: the oldest block stays first and the others wait behind it, which keeps the
    // order. Any other result takes the block off the ring.
    if (result == kSendQueueFull || result == kStoreNoRoom) return;
    if (result != kStoreWhole && result != kSendNoReaders)
      PRINT_print(PRINT_CONNECTION, "CNetMessagePort::Poll - a held block of %d bytes dropped (%d)\n",
                  first.length, result);
    heldFirst = (heldFirst + 1) % kHeldBlocks;
    --heldCount;
  }
}

bool CNetMessagePort::Deliver(const uint8_t* block, int length) {
  // If a block is still held after this, the new one skips the stream and queues behind it, so it
  // cannot overtake.
  Poll();
  if (heldCount == 0) {
    const int32_t result = writer->Send(NILAll(), 0, block, length);
    if (result == kStoreWhole || result == kSendNoReaders) return true;
    if (result != kSendQueueFull && result != kStoreNoRoom) {
      PRINT_print(PRINT_CONNECTION, "CNetMessagePort::Deliver - a block of %d bytes dropped (%d)\n", length, result);
      return false;
    }
  }
  if (heldCount == kHeldBlocks) {
    PRINT_print(PRINT_CONNECTION, "CNetMessagePort::Deliver - %d blocks held already: %d bytes dropped\n",
                kHeldBlocks, length);
    return false;
  }
  // The slot behind the last held block, wrapping round: heldFirst 6 and heldCount 3 give (6 + 3)
  // % 8 = 1.
  Held& slot = held[(heldFirst + heldCount) % kHeldBlocks];
  std::memcpy(slot.bytes, block, static_cast<size_t>(length));
  slot.length = length;
  ++heldCount;
  return true;
}

int32_t CNetMessagePort::OnData(NILXStreamReader* reader) {
  while (reader->HasMessage()) {
    const int32_t total = reader->Current().total;
    // Tested before Read because block holds just NETMSG_MAX_BYTES.
    if (total < 1 || total > NETMSG_MAX_BYTES) {
      PRINT_print(PRINT_CONNECTION, "CNetMessagePort::OnData - a block of %d bytes dropped\n", total);
      reader->Next();
      continue;
    }
    uint8_t block[NETMSG_MAX_BYTES];
    int32_t length = 0;
    reader->Read(block, total, &length);
    if (handler && length == total) handler(context, block, length);
  }
  return 0;
}
