#pragma once
// The nil_messages fuzz target's input: a series of messages as a peer's
// connection would hand them to the host's streams, each
//
//   stream       1 byte, modulo 3: 0 the chat stream, 1 the barrier stream,
//                2 a stream that gathers pieces into allocated blocks
//   sender id    1 byte, signed: the id the sender's address carries (the
//                sending peer is user (id mod 3) + 1)
//   destination  1 byte, signed: -1 is "All"
//   type         1 byte, signed
//   total        2 bytes, little-endian: the message's announced total
//   length       2 bytes, little-endian: this piece's bytes (cut to the input)
//   payload      length bytes

#include <cstdint>
#include <string>
#include <vector>

struct NilFuzzMessage {
  bool barrier;
  int8_t sender;
  int8_t destination;
  int8_t type;
  uint16_t total;
  std::string payload;
};

inline std::vector<uint8_t> NilMessagesInput(const std::vector<NilFuzzMessage>& messages) {
  std::vector<uint8_t> input;
  for (const NilFuzzMessage& message : messages) {
    const auto length = static_cast<uint16_t>(message.payload.size());
    const uint8_t header[8] = {static_cast<uint8_t>(message.barrier ? 1 : 0),
                               static_cast<uint8_t>(message.sender),
                               static_cast<uint8_t>(message.destination),
                               static_cast<uint8_t>(message.type),
                               static_cast<uint8_t>(message.total),
                               static_cast<uint8_t>(message.total >> 8),
                               static_cast<uint8_t>(length),
                               static_cast<uint8_t>(length >> 8)};
    input.insert(input.end(), header, header + 8);
    input.insert(input.end(), message.payload.begin(), message.payload.end());
  }
  return input;
}
