// The serial module over a pseudo-terminal beside plain write and read of the
// same bytes over the same kind of line, written here (the floor: a
// pseudo-terminal does not pace to its nominal speed, so the configured
// 115200 baud is reported, not used as a goal). One way, 200-byte records,
// every byte checked where it arrives (records per second); one record's
// round trip (latency). Call set-up through the modem simulator is reported
// without a peer.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "host/modem/modem_line.h"
#include "host/serial/serial_line.h"
#include "modem_sim.h"
#include "net/modem/modem_module.h"
#include "net/serial/serial_module.h"

using namespace sootwire;

namespace {

// Measures record throughput and round trips over a pseudo-terminal, through the serial module and
// through bare reads and writes, and then modem call set-up. Pty owns the raw line, and SerialPair
// puts a connected module on each end of one. Records carry a pattern derived from their index, so
// the receiving side can rebuild what it expects and notice loss, damage or reordering. Connecting
// the serial modules happens before timing starts, whereas the modem benchmark times exactly that
// phase.
constexpr int kRecordBytes = 200;
constexpr int kBatch = 256;

// Byte i is index * 7 + i, cut to eight bits: record 1 starts at 7 and record 37 at 259 - 256 = 3.
// As 7 is odd, the starts repeat after 256 records, so the records of one batch all differ.
void fillRecord(uint8_t* record, int index) {
  for (int i = 0; i < kRecordBytes; ++i) record[i] = static_cast<uint8_t>(index * 7 + i);
}

bool checkRecord(const uint8_t* record, int length, int index) {
  uint8_t expected[kRecordBytes];
  fillRecord(expected, index);
  // The length is tested first, so a short record fails without its stale bytes being compared.
  return length == kRecordBytes && std::memcmp(record, expected, kRecordBytes) == 0;
}

struct Pty {
  Pty() {
    char name[256] = {};
    ::openpty(&master, &slave, name, nullptr, nullptr);
    // Raw mode on both ends keeps the terminal layer from echoing input or translating bytes such
    // as carriage return, which the binary records contain.
    host::SerialSetRaw(slave, nullptr);
    host::SerialSetRaw(master, nullptr);
    path = name;
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  int master = -1;
  int slave = -1;
  std::string path;
};

// Two serial modules connected over one pseudo-terminal: COM1 names its far end.
struct SerialPair {
  SerialPair() {
    host::SerialSettings settings{};
    std::strcpy(settings.paths[0], pty.path.c_str());
    host::SerialConfigure(&settings);
    near = SerialModule::Create(kRecordBytes, 64, 64);
    far = SerialModule::Create(kRecordBytes, 64, 64);
    far->Listen("COM1:115200");
    // The near module is given the master end by descriptor number, while the far one opens the
    // slave through the path configured as COM1. The far side listens first, so the connection
    // attempt finds a listener.
    near->Connect(("TAPI" + std::to_string(pty.master) + ":").c_str());
    while (near->State() != SerialModule::kConnected || far->State() != SerialModule::kConnected)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SerialPair() {
    // The modules go before the pty member, whose destructor closes the descriptors after this
    // body has run.
    near->Destroy();
    far->Destroy();
    host::SerialConfigure(nullptr);
  }
  Pty pty;
  SerialModule* near;
  SerialModule* far;
};

void BM_SerialModuleRecordsOneWay(benchmark::State& state) {
  SerialPair pair;
  uint8_t record[kRecordBytes];
  int64_t moved = 0;
  for (auto _ : state) {
    int sent = 0, received = 0;
    while (received < kBatch) {
      while (sent < kBatch) {
        // Refilled on each attempt because Recv below overwrites the same buffer. A refused Send
        // leaves the count alone, so that record is tried again after the far side has been
        // drained.
        fillRecord(record, sent);
        if (pair.near->Send(record, kRecordBytes, 0) <= 0) break;
        ++sent;
      }
      int length;
      // One thread drives both ends: send until refused, then receive until a negative length says
      // nothing is waiting. The count received so far doubles as the expected index, which is how
      // a wrong order is caught.
      while ((length = pair.far->Recv(record, kRecordBytes, nullptr)) >= 0) {
        if (!checkRecord(record, length, received)) state.SkipWithError("a record arrived damaged or out of order");
        ++received;
      }
      std::this_thread::yield();
    }
    moved += kBatch;
  }
  state.SetItemsProcessed(moved);
  state.SetBytesProcessed(moved * kRecordBytes);
  state.counters["baud"] = 115200;
}
BENCHMARK(BM_SerialModuleRecordsOneWay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same records written and read whole over a pseudo-terminal.
void BM_PlainPtyWriteReadOneWay(benchmark::State& state) {
  Pty pty;
  uint8_t record[kRecordBytes];
  uint8_t buffer[kRecordBytes * 16];
  int64_t moved = 0;
  for (auto _ : state) {
    // A batch is 51,200 bytes, so it is written from a second thread while this one keeps draining
    // the line. Starting and joining the thread are part of the measured time.
    std::thread writer([&] {
      uint8_t out[kRecordBytes];
      for (int i = 0; i < kBatch; ++i) {
        fillRecord(out, i);
        for (int done = 0; done < kRecordBytes;) {
          int put = host::SerialWrite(pty.master, out + done, kRecordBytes - done);
          // A write may take part of a record; the loop continues from where it stopped and waits
          // when nothing was accepted.
          if (put > 0) done += put;
          else host::SerialWait(pty.master, -1, true, 10);
        }
      }
    });
    int received = 0, fill = 0;
    while (received < kBatch) {
      host::SerialWait(pty.slave, -1, false, 10);
      int got = host::SerialRead(pty.slave, buffer + fill, static_cast<int>(sizeof buffer) - fill);
      if (got <= 0) continue;
      fill += got;
      int at = 0;
      // Reads ignore record boundaries. With 450 bytes in the buffer two records are checked and
      // 50 bytes move to the front for the next read. The remainder stays under 200, so at least
      // 3,000 bytes are free again.
      for (; fill - at >= kRecordBytes; at += kRecordBytes, ++received) {
        std::memcpy(record, buffer + at, kRecordBytes);
        if (!checkRecord(record, kRecordBytes, received)) state.SkipWithError("plain bytes arrived damaged");
      }
      std::memmove(buffer, buffer + at, static_cast<size_t>(fill - at));
      fill -= at;
    }
    writer.join();
    moved += kBatch;
  }
  state.SetItemsProcessed(moved);
  state.SetBytesProcessed(moved * kRecordBytes);
}
BENCHMARK(BM_PlainPtyWriteReadOneWay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SerialModuleRoundTrip(benchmark::State& state) {
  SerialPair pair;
  uint8_t record[kRecordBytes];
  int index = 0;
  for (auto _ : state) {
    fillRecord(record, index);
    pair.near->Send(record, kRecordBytes, 0);
    int length;
    while ((length = pair.far->Recv(record, kRecordBytes, nullptr)) < 0) std::this_thread::yield();
    // The echo uses the length that arrived, so a record cut short on the way out fails the final
    // check too.
    pair.far->Send(record, length, 0);
    while ((length = pair.near->Recv(record, kRecordBytes, nullptr)) < 0) std::this_thread::yield();
    if (!checkRecord(record, length, index++)) state.SkipWithError("the echo came back damaged");
  }
}
BENCHMARK(BM_SerialModuleRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlainPtyRoundTrip(benchmark::State& state) {
  Pty pty;
  uint8_t record[kRecordBytes];
  int index = 0;
  // Gathers one full record, since a single read may return just part of it.
  auto whole = [](int descriptor, uint8_t* into) {
    for (int done = 0; done < kRecordBytes;) {
      int got = host::SerialRead(descriptor, into + done, kRecordBytes - done);
      if (got > 0) done += got;
      else host::SerialWait(descriptor, -1, false, 10);
    }
  };
  for (auto _ : state) {
    fillRecord(record, index);
    host::SerialWrite(pty.master, record, kRecordBytes);
    whole(pty.slave, record);
    host::SerialWrite(pty.slave, record, kRecordBytes);
    whole(pty.master, record);
    if (!checkRecord(record, kRecordBytes, index++)) state.SkipWithError("the echo came back damaged");
  }
}
BENCHMARK(BM_PlainPtyRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Dial, answer and the serial handshake through the simulator (no peer).
void BM_ModemCallSetUpThroughSimulator(benchmark::State& state) {
  modemsim::Simulator simulator;
  modemsim::Options options;
  options.ringIntervalMs = 20;
  options.guardMs = 20;
  simulator.Start(options);
  host::ModemSettings settings;
  settings.count = 2;
  for (int i = 0; i < 2; ++i) {
    std::snprintf(settings.names[i], sizeof settings.names[i], "Modem %d", i);
    std::strcpy(settings.paths[i], simulator.Path(i).c_str());
  }
  // Five milliseconds above the simulator's guard time of 20; change the two together to keep that
  // margin.
  settings.guardMs = 25;
  host::ModemConfigure(&settings);
  for (auto _ : state) {
    ModemModule* answerer = ModemModule::Create(kRecordBytes, 8, 8);
    ModemModule* caller = ModemModule::Create(kRecordBytes, 8, 8);
    // The answerer listens on modem 1 before the caller dials out through modem 0.
    answerer->Listen("1");
    caller->Connect("0:5550002");
    // Both sides have to report the connection. Polling every 200 microseconds adds about that
    // much uncertainty to a measured call.
    while (caller->Status() != kStatusConnected || answerer->Status() != kStatusConnected)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    state.PauseTiming();
    // Both modules are destroyed off the clock, so the next pass starts with new ones on the same
    // two modems.
    caller->Destroy();
    answerer->Destroy();
    state.ResumeTiming();
  }
  host::ModemConfigure(nullptr);
}
// Five calls are fixed here instead of letting the library pick a count.
BENCHMARK(BM_ModemCallSetUpThroughSimulator)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
