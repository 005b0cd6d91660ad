// Input packets of a network match as the other machine could send them
// (channel 8): a host peer takes each through the records into its input
// rings, the delta decoding against the last frame, its queues and the merge
// step, and runs a frame step after each, checking the rings. The selector
// byte's low bits pick how many frame steps run before the packets.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/play/input_sync.h"
#include "net/play/sync/peer_fuzz_input.h"
#include "net/play/sync/remote_input_peer.h"
#include "platform/runtime/print.h"

namespace {

void ignore(const char*, ...) {}

struct FuzzWire final : CInputPeerTransport {
  bool SendFrame(const uint8_t*, int) override { return true; }
  bool SendControl(int, const uint8_t*, int) override { return true; }
};

struct FuzzMatch final : CInputPeerServices {
  int step = 0;
  void SampleFrame(uint8_t* frame) override {
    NETFRAME_Set16(frame, NETFRAME_PRESENT, 1);
    frame[NETFRAME_HEAD_BYTES] = static_cast<uint8_t>(++step / 3);
  }
  bool PostMessage(int, const void*, int) override { return true; }
  bool RequestPending() override { return false; }
  int32_t ClockValue() override { return 0; }
  bool SpecialState() override { return false; }
  int AttachRecords(uint8_t*, int offset, int) override { return offset; }
  void AcknowledgeRecords() override {}
  CNetInputRings* Rings() override { return CNetInputRings::Instance(); }
  void ReportResult() override {}
  void Desync(int) override {}
  void OpponentLeft() override {}
};

int64_t fuzzNoTime(void*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PRINT_seterroroutput(ignore);
  if (size < 1) return 0;
  if (!CNetInputRings::Instance()) CNetInputRings::Create();
  CNetInputRings::Instance()->Reset();
  FuzzWire wire;
  FuzzMatch match;
  NetFrameClock clock(30, 30, nullptr, nullptr, NetClockTime{fuzzNoTime, nullptr, 30});
  CRemoteInputPeer peer(true, 1, &clock, &wire, &match);
  clock.SetCallback(CRemoteInputPeer::ClockCallback, &peer);
  peer.Start();
  const uint8_t tick[4] = {};
  peer.OnControl(NETCTL_START, tick, 4);
  for (int i = 0; i < (data[0] & 7); ++i) peer.OnTicks(1);
  for (const PeerFuzzPiece& piece : PeerFuzz_Pieces(data, size)) {
    // The exact bytes received, so that a read past them is caught.
    uint8_t* packet = new uint8_t[static_cast<size_t>(piece.length)];
    std::memcpy(packet, piece.bytes, static_cast<size_t>(piece.length));
    peer.OnFrame(packet, piece.length);
    delete[] packet;
    peer.OnTicks(1 + (data[0] >> 6));
    uint8_t frame[NETFRAME_BYTES];
    while (clock.NextFrame(frame)) {
    }
  }
  return 0;
}
