// The network layer's session over two NIL connections on loopback beside a
// plain UDP echo written here, the same work on each side: one message of the
// given size goes out, the other end sends it back, and the bytes are checked
// where they arrive and where they come back (one round trip per iteration).
// The layer runs without its idle task: the benchmark ticks the modules and
// connections itself, as the idle items would.
//
// Discovery: a partner's advertisement, broadcast as its Advertise sends it,
// until FindAdvertisement finds it here, with the transport's idle thread
// running the advertiser pass every 100 ms.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/nil/connection.h"
#include "net/nil/handshake.h"
#include "net/nil/nil.h"
#include "net/nil/session_connection.h"
#include "net/racing/lan_advertiser.h"
#include "net/rudp/udp_module.h"
#include "net/socket/address.h"
#include "nil_session_pair.h"

namespace {

using nilbench::SessionPair;

std::vector<uint8_t> messageOf(int size, int round) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(round * 31 + i);
  return bytes;
}

void BM_ChatRoundTrip_NilSession(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  SessionPair pair;
  if (!pair.Open()) {
    state.SkipWithError("the sessions did not link");
    return;
  }
  int round = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> message = messageOf(size, ++round);
    const int before = pair.back.messages;
    pair.guestWriter->Send(pair.guest->Remote(), 0, message.data(), size);
    while (pair.back.messages == before) pair.Ticks();
    if (pair.back.buffer != message) {
      state.SkipWithError("the echo differs");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * size * 2);
}
BENCHMARK(BM_ChatRoundTrip_NilSession)->Arg(32)->Arg(200)->Arg(500);

// Two plain datagram sockets: one sends, the other echoes, the first checks.
void BM_ChatRoundTrip_PlainUdpEcho(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  int near = ::socket(AF_INET, SOCK_DGRAM, 0), far = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(near, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::bind(far, reinterpret_cast<sockaddr*>(&address), sizeof address);
  sockaddr_in nearAddress{}, farAddress{};
  socklen_t length = sizeof nearAddress;
  ::getsockname(near, reinterpret_cast<sockaddr*>(&nearAddress), &length);
  length = sizeof farAddress;
  ::getsockname(far, reinterpret_cast<sockaddr*>(&farAddress), &length);
  std::vector<uint8_t> buffer(2048), back(2048);
  int round = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> message = messageOf(size, ++round);
    ::sendto(near, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&farAddress), sizeof farAddress);
    ssize_t got = ::recv(far, buffer.data(), buffer.size(), 0);
    ::sendto(far, buffer.data(), static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&nearAddress),
             sizeof nearAddress);
    got = ::recv(near, back.data(), back.size(), 0);
    if (got != size || std::memcmp(back.data(), message.data(), message.size()) != 0) {
      state.SkipWithError("the echo differs");
      break;
    }
  }
  ::close(near);
  ::close(far);
  state.SetBytesProcessed(state.iterations() * size * 2);
}
BENCHMARK(BM_ChatRoundTrip_PlainUdpEcho)->Arg(32)->Arg(200)->Arg(500);

// Wall time from the partner's broadcast to a successful FindAdvertisement,
// in milliseconds, with the advertiser pass on the idle thread every 100 ms.
void BM_DiscoveryLatency_LanAdvertiser(benchmark::State& state) {
  using namespace sootwire;
  SootwireStartUp();
  int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  socklen_t length = sizeof any;
  ::bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&any), &length);
  ::close(probe);
  AdvertiserSettings settings;
  settings.port = ntohs(any.sin_port);
  std::strcpy(settings.destination, "127.255.255.255");
  std::strcpy(settings.source, "127.0.0.2");
  AdvertiserConfigure(&settings);
  LanAdvertiser* advertiser = AdvertiserAcquire(8);
  SootwireSocket* partner = SocketOpen(host::kNetFamilyInet, host::kNetDatagram, 0);
  BindPort(partner, 0);
  SockAddr to{};
  ParseSocketAddress(&to, ("127.255.255.255:" + std::to_string(settings.port)).c_str());
  const uint8_t partnerAddress[4] = {127, 0, 0, 3};
  double totalMs = 0;
  int round = 0;
  for (auto _ : state) {
    LanAdvertisement record{};
    std::memcpy(record.magic, "gQX", 3);
    record.interval = 30;
    record.identifier[3] = static_cast<uint8_t>(++round);
    std::strcpy(record.kind, "GmUtil");
    char name[16];
    std::snprintf(name, sizeof name, ":%d", round);
    std::strcpy(record.name, name);
    std::strcpy(record.text, "TCP:~1:1024\tUDP:~1:1024");
    const auto start = std::chrono::steady_clock::now();
    SocketSendFrom(partner, &record, sizeof record, &to, partnerAddress);
    while (FindAdvertisement(advertiser, "GmUtil", name, nullptr, 0) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The table holds 8: the found advertisement goes, as its withdrawal would make it.
    record.text[0] = '\0';
    SocketSendFrom(partner, &record, sizeof record, &to, partnerAddress);
  }
  state.counters["found_ms"] = totalMs / static_cast<double>(state.iterations());
  state.counters["pass_ms"] = 100;
  SocketClose(partner);
  AdvertiserRelease(advertiser);
  AdvertiserConfigure(nullptr);
  SootwireShutDown();
}
BENCHMARK(BM_DiscoveryLatency_LanAdvertiser)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
