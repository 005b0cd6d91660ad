// The transport's comm modules on loopback beside a plain blocking TCP echo
// written here: the same work on each side, a batch of 64-byte records sent,
// echoed by the other end and checked byte for byte when they come back
// (records per second), and one record's round trip (latency). The modules
// run without the idle thread: the benchmark drives their passes itself. Both
// sides keep the sockets' default options (Nagle's algorithm on).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "net/modules/tcp_module.h"
#include "net/rudp/udp_module.h"
#include "net/socket/address.h"

using namespace sootwire;

namespace {

constexpr int kRecordBytes = 64;

void fillRecord(uint8_t* record, int index) {
  for (int i = 0; i < kRecordBytes; ++i) record[i] = static_cast<uint8_t>(index * 13 + i);
}

// A connected pair of comm modules and the pass that moves their data.
struct ModulePair {
  CommModule* near = nullptr;
  CommModule* far = nullptr;
  void (*pass)(ModulePair*) = nullptr;
};

void tcpPass(ModulePair* pair) {
  static_cast<TcpModule*>(pair->near)->Process();
  static_cast<TcpModule*>(pair->far)->Process();
}
void udpPass(ModulePair*) { UdpModule::ListPass(); }

bool connectPair(ModulePair* pair, const std::string& listen, uint16_t (*portOf)(CommModule*)) {
  if (pair->far->Listen(listen.c_str()) != 0) return false;
  std::string text = "127.0.0.1:" + std::string(pair->near->tag[0] == 'U' ? "0:" : "") + std::to_string(portOf(pair->far));
  if (pair->near->Connect(text.c_str()) != 0) return false;
  for (int i = 0; i < 100000; ++i) {
    if (pair->near->Status() == kStatusConnected && pair->far->Status() == kStatusConnected) return true;
    pair->pass(pair);
  }
  return false;
}

ModulePair makeTcp() {
  ModulePair pair{TcpModule::Create(254, 64, 64), TcpModule::Create(254, 64, 64), tcpPass};
  connectPair(&pair, "127.0.0.1:0",
              [](CommModule* m) { return AddressPort(static_cast<TcpModule*>(m)->LocalAddress()); });
  return pair;
}

ModulePair makeUdp() {
  ModulePair pair{UdpModule::Create(254, 64, 64), UdpModule::Create(254, 64, 64), udpPass};
  connectPair(&pair, ":0", [](CommModule* m) { return AddressPort(static_cast<UdpModule*>(m)->LocalAddress()); });
  return pair;
}

// Sends count records, the far end echoes each, the near end checks them.
bool echoThroughModules(ModulePair* pair, int count) {
  int sent = 0, echoed = 0, back = 0;
  uint8_t record[kRecordBytes], buffer[300];
  for (long spins = 0; back < count && spins < 10000000; ++spins) {
    for (; sent < count; ++sent) {
      fillRecord(record, sent);
      if (pair->near->Send(record, kRecordBytes, 0) <= 0) break;
    }
    pair->pass(pair);
    int length;
    while (echoed < sent && pair->far->Peek(buffer, sizeof buffer, nullptr) >= 0) {
      if (pair->far->Send(buffer, kRecordBytes, 0) <= 0) break;
      pair->far->Recv(nullptr, 0, nullptr);
      ++echoed;
    }
    while ((length = pair->near->Recv(buffer, sizeof buffer, nullptr)) >= 0) {
      fillRecord(record, back);
      if (length != kRecordBytes || std::memcmp(buffer, record, kRecordBytes) != 0) return false;
      ++back;
    }
  }
  return back == count;
}

void destroy(ModulePair* pair) {
  pair->near->Destroy();
  pair->far->Destroy();
  SocketIdlePass();
}

// The plain peer: blocking TCP with a thread that echoes what it reads.
struct BlockingEcho {
  int client = -1;
  int listener = -1;
  std::thread server;

  BlockingEcho() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int accepted = ::accept(listener, nullptr, nullptr);
    server = std::thread([accepted] {
      uint8_t buffer[4096];
      ssize_t got;
      while ((got = ::read(accepted, buffer, sizeof buffer)) > 0)
        for (ssize_t at = 0; at < got;) {
          ssize_t put = ::write(accepted, buffer + at, static_cast<size_t>(got - at));
          if (put <= 0) break;
          at += put;
        }
      ::close(accepted);
    });
  }
  ~BlockingEcho() {
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
    server.join();
    ::close(listener);
  }
  bool readAll(uint8_t* into, size_t length) {
    for (size_t at = 0; at < length;) {
      ssize_t got = ::read(client, into + at, length - at);
      if (got <= 0) return false;
      at += static_cast<size_t>(got);
    }
    return true;
  }
  // The same framing as the TCP module: a 16-bit length, then the record.
  bool echo(int count) {
    uint8_t frame[2 + kRecordBytes];
    frame[0] = kRecordBytes;
    frame[1] = 0;
    for (int done = 0; done < count;) {
      int batch = std::min(count - done, 64);
      for (int i = 0; i < batch; ++i) {
        fillRecord(frame + 2, done + i);
        if (::write(client, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) return false;
      }
      uint8_t record[kRecordBytes];
      for (int i = 0; i < batch; ++i) {
        if (!readAll(frame, sizeof frame) || frame[0] != kRecordBytes) return false;
        fillRecord(record, done + i);
        if (std::memcmp(frame + 2, record, kRecordBytes) != 0) return false;
      }
      done += batch;
    }
    return true;
  }
};

template <ModulePair (*make)()>
void moduleEcho(benchmark::State& state) {
  ModulePair pair = make();
  int count = static_cast<int>(state.range(0));
  for (auto _ : state)
    if (!echoThroughModules(&pair, count)) state.SkipWithError("records lost or changed");
  state.SetItemsProcessed(state.iterations() * count);
  destroy(&pair);
}

void blockingEcho(benchmark::State& state) {
  BlockingEcho echo;
  int count = static_cast<int>(state.range(0));
  for (auto _ : state)
    if (!echo.echo(count)) state.SkipWithError("records lost or changed");
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// Records per second: 1000 records echoed; round trip: one record.
BENCHMARK(moduleEcho<makeTcp>)->Name("TransportEcho/SootwireTcp")->Arg(1000)->Arg(1)->UseRealTime();
BENCHMARK(moduleEcho<makeUdp>)->Name("TransportEcho/SootwireUdp")->Arg(1000)->Arg(1)->UseRealTime();
BENCHMARK(blockingEcho)->Name("TransportEcho/BlockingTcp")->Arg(1000)->Arg(1)->UseRealTime();
