// The transport's comm modules on loopback beside plain TCP written here, the
// same work on each side: 64-byte records sent one way and checked byte for
// byte where they arrive (records per second); a batch echoed by the other
// end and checked when it comes back; one record's round trip (latency). The
// modules run without the idle thread: the benchmark drives their passes
// itself. The plain peer is as fast as TCP allows for this traffic: Nagle's
// algorithm off, and seven records a write, as the datagram module bundles
// seven 64-byte records a datagram.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/modules/tcp_module.h"
#include "net/rudp/udp_module.h"
#include "net/socket/address.h"

using namespace sootwire;

namespace {

constexpr int kRecordBytes = 64;
// Records a plain TCP write carries: as many as a datagram of the module.
constexpr int kRecordsPerWrite = 7;
// The plain peer's frame, as the TCP module frames a record: a 16-bit length, then the record.
constexpr int kFrameBytes = 2 + kRecordBytes;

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

// Sends count records one way; the far end takes and checks them in order.
bool oneWayThroughModules(ModulePair* pair, int count) {
  int sent = 0, arrived = 0;
  uint8_t record[kRecordBytes], buffer[300];
  for (long spins = 0; arrived < count && spins < 10000000; ++spins) {
    for (; sent < count; ++sent) {
      fillRecord(record, sent);
      if (pair->near->Send(record, kRecordBytes, 0) <= 0) break;
    }
    pair->pass(pair);
    int length;
    while ((length = pair->far->Recv(buffer, sizeof buffer, nullptr)) >= 0) {
      fillRecord(record, arrived);
      if (length != kRecordBytes || std::memcmp(buffer, record, kRecordBytes) != 0) return false;
      ++arrived;
    }
  }
  return arrived == count;
}

void destroy(ModulePair* pair) {
  pair->near->Destroy();
  pair->far->Destroy();
  SocketIdlePass();
}

void noDelay(int socket) {
  int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A connected pair of plain TCP sockets on loopback, Nagle's algorithm off.
struct TcpSockets {
  int client = -1;
  int accepted = -1;
  int listener = -1;

  TcpSockets() {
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
    accepted = ::accept(listener, nullptr, nullptr);
    noDelay(client);
    noDelay(accepted);
  }
  ~TcpSockets() {
    if (client >= 0) ::close(client);
    if (accepted >= 0) ::close(accepted);
    ::close(listener);
  }
  TcpSockets(const TcpSockets&) = delete;
  TcpSockets& operator=(const TcpSockets&) = delete;
};

// Frames records first .. first + count - 1 into out.
void frameRecords(std::vector<uint8_t>* out, int first, int count) {
  out->resize(static_cast<size_t>(count) * kFrameBytes);
  for (int i = 0; i < count; ++i) {
    uint8_t* frame = out->data() + static_cast<size_t>(i) * kFrameBytes;
    frame[0] = kRecordBytes;
    frame[1] = 0;
    fillRecord(frame + 2, first + i);
  }
}

// The plain peer one way, in one thread as the modules run: both sockets
// never block; a batch of seven framed records a write, and the reader takes
// what has arrived and checks every frame.
struct PlainOneWay {
  TcpSockets tcp;

  PlainOneWay() {
    ::fcntl(tcp.client, F_SETFL, ::fcntl(tcp.client, F_GETFL) | O_NONBLOCK);
    ::fcntl(tcp.accepted, F_SETFL, ::fcntl(tcp.accepted, F_GETFL) | O_NONBLOCK);
  }
  bool send(int count) {
    std::vector<uint8_t> batch;
    size_t written = 0;
    int sent = 0, arrived = 0;
    uint8_t in[16384];
    size_t have = 0;
    uint8_t record[kRecordBytes];
    for (long spins = 0; arrived < count && spins < 100000000; ++spins) {
      if (written == batch.size() && sent < count) {
        int n = std::min(kRecordsPerWrite, count - sent);
        frameRecords(&batch, sent, n);
        written = 0;
        sent += n;
      }
      if (written < batch.size()) {
        ssize_t put = ::write(tcp.client, batch.data() + written, batch.size() - written);
        if (put > 0) written += static_cast<size_t>(put);
      }
      ssize_t got = ::read(tcp.accepted, in + have, sizeof in - have);
      if (got <= 0) continue;
      have += static_cast<size_t>(got);
      size_t at = 0;
      for (; have - at >= kFrameBytes; at += kFrameBytes, ++arrived) {
        fillRecord(record, arrived);
        if (in[at] != kRecordBytes || in[at + 1] != 0 || std::memcmp(in + at + 2, record, kRecordBytes) != 0)
          return false;
      }
      std::memmove(in, in + at, have - at);
      have -= at;
    }
    return arrived == count;
  }
};

// The plain peer echoing: blocking TCP with a thread that echoes what it reads.
struct BlockingEcho {
  TcpSockets tcp;
  std::thread server;

  BlockingEcho() {
    int accepted = tcp.accepted;
    server = std::thread([accepted] {
      uint8_t buffer[4096];
      ssize_t got;
      while ((got = ::read(accepted, buffer, sizeof buffer)) > 0)
        for (ssize_t at = 0; at < got;) {
          ssize_t put = ::write(accepted, buffer + at, static_cast<size_t>(got - at));
          if (put <= 0) break;
          at += put;
        }
    });
  }
  ~BlockingEcho() {
    ::shutdown(tcp.client, SHUT_RDWR);
    server.join();
  }
  bool readAll(uint8_t* into, size_t length) {
    for (size_t at = 0; at < length;) {
      ssize_t got = ::read(tcp.client, into + at, length - at);
      if (got <= 0) return false;
      at += static_cast<size_t>(got);
    }
    return true;
  }
  // Batches of 64 records, written seven a write, read back and checked.
  bool echo(int count) {
    uint8_t frame[kFrameBytes];
    std::vector<uint8_t> writes;
    for (int done = 0; done < count;) {
      int batch = std::min(count - done, 64);
      for (int i = 0; i < batch; i += kRecordsPerWrite) {
        frameRecords(&writes, done + i, std::min(kRecordsPerWrite, batch - i));
        if (::write(tcp.client, writes.data(), writes.size()) != static_cast<ssize_t>(writes.size())) return false;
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

template <ModulePair (*make)()>
void moduleOneWay(benchmark::State& state) {
  ModulePair pair = make();
  int count = static_cast<int>(state.range(0));
  for (auto _ : state)
    if (!oneWayThroughModules(&pair, count)) state.SkipWithError("records lost or changed");
  state.SetItemsProcessed(state.iterations() * count);
  destroy(&pair);
}

void plainOneWay(benchmark::State& state) {
  PlainOneWay plain;
  int count = static_cast<int>(state.range(0));
  for (auto _ : state)
    if (!plain.send(count)) state.SkipWithError("records lost or changed");
  state.SetItemsProcessed(state.iterations() * count);
}

void blockingEcho(benchmark::State& state) {
  BlockingEcho echo;
  int count = static_cast<int>(state.range(0));
  for (auto _ : state)
    if (!echo.echo(count)) state.SkipWithError("records lost or changed");
  state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// Records per second one way: 10000 records.
BENCHMARK(moduleOneWay<makeTcp>)->Name("TransportOneWay/SootwireTcp")->Arg(10000)->UseRealTime();
BENCHMARK(moduleOneWay<makeUdp>)->Name("TransportOneWay/SootwireUdp")->Arg(10000)->UseRealTime();
BENCHMARK(plainOneWay)->Name("TransportOneWay/PlainTcp")->Arg(10000)->UseRealTime();
// Records per second: 1000 records echoed; round trip: one record.
BENCHMARK(moduleEcho<makeTcp>)->Name("TransportEcho/SootwireTcp")->Arg(1000)->Arg(1)->UseRealTime();
BENCHMARK(moduleEcho<makeUdp>)->Name("TransportEcho/SootwireUdp")->Arg(1000)->Arg(1)->UseRealTime();
BENCHMARK(blockingEcho)->Name("TransportEcho/PlainTcp")->Arg(1000)->Arg(1)->UseRealTime();
