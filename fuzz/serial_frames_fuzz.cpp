// Bytes from a serial line as anyone on it could send them: the frame reader
// takes them in pieces of any size and the module handles the frames, whose
// sequence and acknowledgement words must never move a ring past what it
// holds.
//
// Input: a piece-size byte, then line bytes; each piece is 1 + (size byte +
// its position) % 97 bytes long. The module listens on a pseudo-terminal
// that nobody reads, so what it answers only fills its write buffers. The
// seeds are frames the module writes: a connection request, records,
// acknowledgements, a resend request and a disconnect.
#include <pty.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/serial/serial_module.h"

using namespace sootwire;

namespace {

struct Listening {
  SerialModule* module = nullptr;
  std::string name;
};

Listening& listening() {
  static Listening shared = [] {
    Listening made;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return made;
    made.name = "TAPI" + std::to_string(master) + ":";
    made.module = SerialModule::Create(254, 8, 8);
    return made;
  }();
  return shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Listening& shared = listening();
  SerialModule* module = shared.module;
  if (!module || size < 1) return 0;
  // Each input meets a listening module (or one its earlier input connected).
  int state = module->State();
  if (state != SerialModule::kListening && state != SerialModule::kConnected) {
    module->Unlisten();
    module->Listen(shared.name.c_str());
  }
  uint8_t pieceSize = data[0];
  for (size_t at = 1, index = 0; at < size; ++index) {
    size_t piece = 1 + (pieceSize + index) % 97;
    if (piece > size - at) piece = size - at;
    module->TakeLineBytes(data + at, static_cast<int>(piece));
    at += piece;
  }
  char record[254];
  while (module->Recv(record, sizeof record, nullptr) >= 0) {
  }
  return 0;
}
