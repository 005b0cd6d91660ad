// A lock-step pair on loopback without a simulation: a host and a joining
// peer, each with its own frame clock ticked 30 times a second on absolute
// deadlines, exchange their delta frames and control messages as UDP
// datagrams on 127.0.0.1 and merge them. Held for GELVARO_LOCKSTEP_SECONDS
// (default 60): both sides must hand out the same merged frames, one a tick,
// and no step may wait more than 100 ms for its frame. Beside it, a plain UDP
// ping-pong of a frame's bytes between two sockets (a floor: the loopback's
// own round trip, not a peer).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>

#include "net/play/sync/remote_input_peer.h"

namespace {

using PairClock = std::chrono::steady_clock;

int pairSeconds() {
  const char* text = std::getenv("GELVARO_LOCKSTEP_SECONDS");
  const int seconds = text ? std::atoi(text) : 60;
  return seconds > 0 ? seconds : 60;
}

struct PairSocket {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  uint16_t port = 0;
  PairSocket() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~PairSocket() { close(fd); }
  void connectTo(uint16_t other) {
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(other);
  }
  bool send(const uint8_t* bytes, size_t length) {
    return sendto(fd, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) == static_cast<ssize_t>(length);
  }
  int receive(uint8_t* bytes, size_t size, int waitMs) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, waitMs) <= 0) return -1;
    return static_cast<int>(recv(fd, bytes, size, MSG_DONTWAIT));
  }
};

// Channel 8 datagrams start with 8, channel 7 ones with 7 and the kind.
struct PairTransport final : CInputPeerTransport {
  PairSocket socket;
  std::deque<std::vector<uint8_t>> waiting;
  bool SendFrame(const uint8_t* packet, int length) override {
    std::vector<uint8_t> datagram{8};
    datagram.insert(datagram.end(), packet, packet + length);
    return socket.send(datagram.data(), datagram.size());
  }
  bool SendControl(int kind, const uint8_t* payload, int length) override {
    std::vector<uint8_t> datagram{7, static_cast<uint8_t>(kind)};
    datagram.insert(datagram.end(), payload, payload + length);
    return socket.send(datagram.data(), datagram.size());
  }
  // Everything that came, frames the peer cannot take kept for later.
  void pump(CRemoteInputPeer& peer) {
    uint8_t bytes[512];
    int got;
    while ((got = socket.receive(bytes, sizeof bytes, 0)) > 0) waiting.emplace_back(bytes, bytes + got);
    while (!waiting.empty()) {
      const std::vector<uint8_t>& datagram = waiting.front();
      const int length = static_cast<int>(datagram.size());
      if (datagram[0] == 7 && length >= 2) {
        peer.OnControl(datagram[1], datagram.data() + 2, length - 2);
      } else if (datagram[0] == 8 && peer.OnFrame(datagram.data() + 1, length - 1) != 0) {
        break;
      }
      waiting.pop_front();
    }
  }
};

struct PairPads final : CInputPeerServices {
  int slot;
  int sampled = 0;
  explicit PairPads(int slot) : slot(slot) {}
  void SampleFrame(uint8_t* frame) override {
    ++sampled;
    NETFRAME_Set16(frame, NETFRAME_PRESENT, static_cast<uint16_t>(1u << slot));
    const uint64_t value = static_cast<uint64_t>(sampled / 5) * 0x9E3779B97F4A7C15ull;
    std::memcpy(NETFRAME_Slot(frame, slot), &value, 8);
  }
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

int64_t pairNoTime(void*) { return 0; }

struct PairSide {
  PairTransport wire;
  PairPads pads;
  NetFrameClock clock{30, 30, nullptr, nullptr, NetClockTime{pairNoTime, nullptr, 30}};
  CRemoteInputPeer peer;
  std::vector<uint64_t> hashes;
  PairSide(bool host, int slot) : pads(slot), peer(host, host ? 1 : 0, &clock, &wire, &pads) {
    clock.SetCallback(CRemoteInputPeer::ClockCallback, &peer);
    peer.Start();
  }
  // The frames handed out now; their count.
  int run() {
    int frames = 0;
    uint8_t frame[NETFRAME_BYTES];
    for (int n = clock.FramesToRun(); n > 0 && clock.NextFrame(frame); --n, ++frames) {
      uint64_t hash = 1469598103934665603ull;
      for (uint8_t byte : frame) hash = (hash ^ byte) * 1099511628211ull;
      hashes.push_back(hash);
    }
    return frames;
  }
};

void BM_LockStepPair_Loopback(benchmark::State& state) {
  const int seconds = pairSeconds();
  double worstMs = 0;
  double sumMs = 0;
  int64_t waited = 0;
  int64_t stalls = 0;
  double worstLateMs = 0;
  size_t common = 0;
  for (auto _ : state) {
    PairSide host(true, 0);
    PairSide joiner(false, 1);
    host.wire.socket.connectTo(joiner.wire.socket.port);
    joiner.wire.socket.connectTo(host.wire.socket.port);
    const auto period = std::chrono::microseconds(1000000 / 30);
    const PairClock::time_point start = PairClock::now();
    std::deque<PairClock::time_point> ticked;
    for (int64_t tick = 0; PairClock::now() - start < std::chrono::seconds(seconds); ++tick) {
      std::this_thread::sleep_until(start + tick * period);
      // How late this thread woke: a busy machine's share of a stall.
      worstLateMs = std::max(worstLateMs,
                             std::chrono::duration<double, std::milli>(PairClock::now() - (start + tick * period)).count());
      // Ticks of the starting handshake give no frames: only the running host's are timed.
      if (host.peer.State() == CRemoteInputPeer::LINK_RUNNING) ticked.push_back(PairClock::now());
      for (PairSide* side : {&joiner, &host}) {
        side->clock.AddTicks(1);
        side->clock.Advance();
      }
      // Until the next tick: carry what arrives and hand out the host's frames.
      while (PairClock::now() < start + (tick + 1) * period) {
        joiner.wire.pump(joiner.peer);
        host.wire.pump(host.peer);
        joiner.run();
        for (int frames = host.run(); frames > 0 && !ticked.empty(); --frames) {
          const double ms = std::chrono::duration<double, std::milli>(PairClock::now() - ticked.front()).count();
          ticked.pop_front();
          worstMs = std::max(worstMs, ms);
          sumMs += ms;
          ++waited;
          if (ms > 100) ++stalls;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    common = std::min(host.hashes.size(), joiner.hashes.size());
    if (common + 5 < static_cast<size_t>(seconds) * 30) state.SkipWithError("the pair fell behind the clock");
    else if (!std::equal(host.hashes.begin(), host.hashes.begin() + static_cast<long>(common), joiner.hashes.begin()))
      state.SkipWithError("the two sides ran different frames");
  }
  state.counters["steps"] = static_cast<double>(common);
  state.counters["mean step ms"] = waited ? sumMs / static_cast<double>(waited) : 0;
  state.counters["worst step ms"] = worstMs;
  state.counters["stalls"] = static_cast<double>(stalls);
  state.counters["worst wake-up lateness ms"] = worstLateMs;
}
BENCHMARK(BM_LockStepPair_Loopback)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: a frame's bytes sent from one socket to the other and back.
void BM_LockStepPair_UdpPingPongFloor(benchmark::State& state) {
  PairSocket a;
  PairSocket b;
  a.connectTo(b.port);
  b.connectTo(a.port);
  uint8_t frame[18] = {8, 16, 0, 1, 3, 0, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0};
  uint8_t back[64];
  for (auto _ : state) {
    a.send(frame, sizeof frame);
    const int there = b.receive(back, sizeof back, 100);
    b.send(back, static_cast<size_t>(there > 0 ? there : 0));
    if (a.receive(back, sizeof back, 100) != static_cast<int>(sizeof frame) || std::memcmp(back, frame, sizeof frame)) {
      state.SkipWithError("the datagram did not come back whole");
      break;
    }
  }
}
BENCHMARK(BM_LockStepPair_UdpPingPongFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
