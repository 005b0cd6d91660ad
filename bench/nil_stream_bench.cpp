// Messages through one network-layer stream to 1, 2 and 4 readers, with the
// fixed-size and the pass-through buffers, beside a ring under a std::mutex
// with one cursor per reader (every reader count) and moodycamel's
// ConcurrentQueue (one reader). The same work on every side: a batch of 64
// messages of 32 bytes is sent, then every reader takes each message and
// checks its sequence number and bytes. Everything runs on one thread, as the
// layer does; the stream takes the NIL lock on each operation as the ring
// takes its mutex.
#include <benchmark/benchmark.h>
#include <concurrentqueue/concurrentqueue.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "net/nil/nil.h"
#include "net/nil/nil_alloc.h"
#include "net/nil/stream.h"

namespace {

constexpr int kBatch = 64;
constexpr int kMessageBytes = 32;
using Message = std::array<uint8_t, kMessageBytes>;

void fill(Message& message, uint32_t sequence) {
  std::memcpy(message.data(), &sequence, 4);
  for (int i = 4; i < kMessageBytes; ++i) message[static_cast<size_t>(i)] = static_cast<uint8_t>(sequence * 7 + i);
}

bool check(const uint8_t* message, uint32_t sequence) {
  uint32_t stored;
  std::memcpy(&stored, message, 4);
  if (stored != sequence) return false;
  for (int i = 4; i < kMessageBytes; ++i)
    if (message[i] != static_cast<uint8_t>(sequence * 7 + i)) return false;
  return true;
}

// The layer's lock exists only while it runs; the loopback route keeps the
// start-up off the outside network.
struct RunningLayer {
  RunningLayer() {
    setenv("GELVARO_NET_ROUTE_PROBE", "127.0.0.1", 1);
    NILStartUp();
    // The route query's socket record is freed by the transport's next idle
    // pass (every 50 ms): the allocation count is steady after it.
    NILSleep(120);
  }
  ~RunningLayer() { NILShutDown(); }
};

void BM_StreamMessages(benchmark::State& state, bool fixedSize) {
  RunningLayer layer;
  const int readerCount = static_cast<int>(state.range(0));
  NILAddress host("Host", 0);
  NILXStreamBuffer* buffer = fixedSize ? static_cast<NILXStreamBuffer*>(new NILXStreamBufferFixedSize(kBatch, kMessageBytes))
                                       : NILXStreamBufferPassThrough::Shared();
  auto* stream = new NILXStream(1, 0, buffer, kBatch, readerCount);
  std::vector<NILXStreamReader*> readers;
  for (int r = 0; r < readerCount; ++r) readers.push_back(stream->CreateReader(NILAll()));
  std::vector<Message> sent(kBatch);
  uint32_t sequence = 0;
  const int32_t allocationsBefore = NILAllocCount.load();
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      fill(sent[static_cast<size_t>(i)], sequence + static_cast<uint32_t>(i));
      if (stream->Send(&host, NILAll(), 0, sent[static_cast<size_t>(i)].data(), kMessageBytes, kMessageBytes,
                       nullptr) != 0)
        state.SkipWithError("the stream refused a message");
    }
    for (NILXStreamReader* reader : readers) {
      Message received;
      int32_t length = 0;
      for (int i = 0; i < kBatch; ++i) {
        reader->Read(received.data(), kMessageBytes, &length);
        if (length != kMessageBytes || !check(received.data(), sequence + static_cast<uint32_t>(i)))
          state.SkipWithError("a reader saw a wrong message");
      }
    }
    sequence += kBatch;
  }
  state.counters["allocations_per_message"] =
      static_cast<double>(NILAllocCount.load() - allocationsBefore) / static_cast<double>(sequence ? sequence : 1);
  state.SetItemsProcessed(static_cast<int64_t>(sequence));
  delete stream;
}

void BM_NilStreamFixedSize(benchmark::State& state) { BM_StreamMessages(state, true); }
void BM_NilStreamPassThrough(benchmark::State& state) { BM_StreamMessages(state, false); }

// The peer written here: a ring of message copies under one mutex, one cursor per reader.
class MutexRing {
 public:
  explicit MutexRing(int readerCount) : cursors(static_cast<size_t>(readerCount), 0) {}
  bool Push(const Message& message) {
    std::lock_guard<std::mutex> hold(lock);
    uint64_t oldest = head;
    for (uint64_t cursor : cursors) oldest = cursor < oldest ? cursor : oldest;
    if (head - oldest >= kBatch) return false;
    slots[head % kBatch] = message;
    ++head;
    return true;
  }
  bool Pop(int reader, Message* message) {
    std::lock_guard<std::mutex> hold(lock);
    uint64_t& cursor = cursors[static_cast<size_t>(reader)];
    if (cursor == head) return false;
    *message = slots[cursor % kBatch];
    ++cursor;
    return true;
  }

 private:
  std::mutex lock;
  std::array<Message, kBatch> slots{};
  uint64_t head = 0;
  std::vector<uint64_t> cursors;
};

void BM_MutexRing(benchmark::State& state) {
  const int readerCount = static_cast<int>(state.range(0));
  MutexRing ring(readerCount);
  Message message;
  uint32_t sequence = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      fill(message, sequence + static_cast<uint32_t>(i));
      if (!ring.Push(message)) state.SkipWithError("the ring refused a message");
    }
    for (int r = 0; r < readerCount; ++r) {
      Message received;
      for (int i = 0; i < kBatch; ++i)
        if (!ring.Pop(r, &received) || !check(received.data(), sequence + static_cast<uint32_t>(i)))
          state.SkipWithError("a reader saw a wrong message");
    }
    sequence += kBatch;
  }
  state.SetItemsProcessed(static_cast<int64_t>(sequence));
}

void BM_MoodycamelQueue(benchmark::State& state) {
  moodycamel::ConcurrentQueue<Message> queue(kBatch);
  moodycamel::ProducerToken producer(queue);
  moodycamel::ConsumerToken consumer(queue);
  Message message;
  uint32_t sequence = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBatch; ++i) {
      fill(message, sequence + static_cast<uint32_t>(i));
      if (!queue.enqueue(producer, message)) state.SkipWithError("the queue refused a message");
    }
    Message received;
    for (int i = 0; i < kBatch; ++i)
      if (!queue.try_dequeue(consumer, received) || !check(received.data(), sequence + static_cast<uint32_t>(i)))
        state.SkipWithError("the reader saw a wrong message");
    sequence += kBatch;
  }
  state.SetItemsProcessed(static_cast<int64_t>(sequence));
}

BENCHMARK(BM_NilStreamFixedSize)->ArgName("readers")->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_NilStreamPassThrough)->ArgName("readers")->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_MutexRing)->ArgName("readers")->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_MoodycamelQueue);

}  // namespace
