// Control messages of a network match (channel 7) of every kind and length,
// as the other machine could send them, to a host and a joining peer, each
// running a frame step after every message. A piece is the kind byte and
// the payload.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/play/sync/peer_fuzz_input.h"
#include "net/play/sync/remote_input_peer.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

struct ControlWire final : CInputPeerTransport {
  bool SendFrame(const uint8_t*, int) override { return true; }
  bool SendControl(int, const uint8_t*, int) override { return true; }
};

struct ControlMatch final : CInputPeerServices {
  void SampleFrame(uint8_t* frame) override { NETFRAME_Set16(frame, NETFRAME_PRESENT, 2); }
  bool PostMessage(int, const void*, int) override { return true; }
  bool RequestPending() override { return false; }
  int32_t ClockValue() override { return 0; }
  bool SpecialState() override { return false; }
  int AttachRecords(uint8_t*, int offset, int) override { return offset; }
  void AcknowledgeRecords() override {}
  CNetInputRings* Rings() override { return nullptr; }
  void ReportResult() override {}
  void Desync(int) override {}
  void OpponentLeft() override {}
};

int64_t controlNoTime(void*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  if (size < 1) return 0;
  ControlWire wire;
  ControlMatch match;
  NetFrameClock hostClock(30, 30, nullptr, nullptr, NetClockTime{controlNoTime, nullptr, 30});
  NetFrameClock joinerClock(30, 30, nullptr, nullptr, NetClockTime{controlNoTime, nullptr, 30});
  CRemoteInputPeer host(true, 1, &hostClock, &wire, &match);
  CRemoteInputPeer joiner(false, 0, &joinerClock, &wire, &match);
  host.Start();
  joiner.Start();
  for (const PeerFuzzPiece& piece : PeerFuzz_Pieces(data, size)) {
    if (piece.length < 1) continue;
    const int length = piece.length - 1;
    uint8_t* payload = new uint8_t[static_cast<size_t>(length)];
    std::memcpy(payload, piece.bytes + 1, static_cast<size_t>(length));
    CRemoteInputPeer& peer = data[0] & 1 ? joiner : host;
    peer.OnControl(piece.bytes[0], payload, length);
    delete[] payload;
    peer.OnTicks(1);
  }
  return 0;
}
