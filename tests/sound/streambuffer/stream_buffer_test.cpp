// The stream buffer over memory requests and over files read through the
// platform's queued file operations.
#include "sound/streambuffer/stream_buffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "file_fixture.h"

namespace {

// Drives the stream buffer with generated chunk streams and checks what a reader gets back, byte
// for byte. putChunk and stream build the input, Ring places a buffer in memory of its own, a
// request queues the input, and drain takes and releases chunks until nothing is ready. The
// collected bytes go to endOfFirstStream, which finds where one stream ends, and to
// expectSameChunks, which compares them with what was sent. Releasing matters as much as taking,
// because a ring smaller than its input reads on only as space comes back. The last tests use
// files in place of memory.
constexpr uint32_t tagOf(const char (&text)[5]) {
  return static_cast<uint32_t>(text[0]) | static_cast<uint32_t>(text[1]) << 8 | static_cast<uint32_t>(text[2]) << 16 |
         static_cast<uint32_t>(text[3]) << 24;
}
// The first letter goes into the lowest byte, so this is 0x41544144, and copying it out on a
// little-endian machine puts the letters in reading order.
constexpr uint32_t kData = tagOf("DATA");
constexpr uint32_t kEnd = tagOf("SCEl");

// The size word counts the 8-byte header too, so a payload of 10 makes a chunk of 18 bytes, and
// the next chunk follows without padding. The first payload byte equals the seed, which lets a
// test tell data chunks apart; the others climb by 7 and wrap at 256.
void putChunk(std::vector<uint8_t>& out, uint32_t tag, uint32_t payload, uint8_t seed) {
  const uint32_t size = payload + 8;
  const size_t at = out.size();
  out.resize(at + size);
  std::memcpy(&out[at], &tag, 4);
  std::memcpy(&out[at + 4], &size, 4);
  for (uint32_t i = 0; i < payload; ++i) out[at + 8 + i] = static_cast<uint8_t>(seed + i * 7);
}

// A stream of data chunks of random payloads, then its end chunk.
std::vector<uint8_t> stream(std::mt19937& random, int chunks, uint32_t most, uint8_t seed = 1) {
  std::vector<uint8_t> out;
  // A payload has 0 to most - 1 bytes, so a data chunk may be a bare header. The seed grows by one
  // per chunk to make a swapped or repeated chunk show up in the comparison.
  for (int c = 0; c < chunks; ++c) putChunk(out, kData, random() % most, static_cast<uint8_t>(seed + c));
  putChunk(out, kEnd, 0, 0);
  return out;
}

// A buffer in its own aligned memory.
struct Ring {
  // The 64 spare bytes pay for the alignment below, which skips at most 63. If STRM_create refuses
  // the sizes, reader is null and the test has to check for it.
  explicit Ring(uint32_t data, int slots = 4, int routes = 1, int readerCount = 1)
      : memory(STRM_size(slots, routes, readerCount) + data + 64) {
    uint8_t* at = memory.data();
    // An address 16 past a boundary moves on by 48; the outer remainder turns the 64 of an already
    // aligned address into 0.
    at += (64 - reinterpret_cast<uintptr_t>(at) % 64) % 64;
    reader = STRM_create(slots, routes, readerCount, at, STRM_size(slots, routes, readerCount) + data);
  }
  // Must stay declared before reader, since members are initialised in this order. The buffer
  // lives inside these bytes, so they have to outlast every use of reader.
  std::vector<uint8_t> memory;
  StrmReader* reader;
};

// Takes and releases every chunk the reader has, appending them (headers with
// their sizes as given) to out; the number of chunks.
int drain(StrmReader* reader, std::vector<uint8_t>* out, std::vector<uintptr_t>* places = nullptr) {
  int count = 0;
  // A null chunk means only that nothing is ready now, so callers repeat the drain until the
  // buffer is idle.
  while (uint8_t* chunk = STRM_nextchunk(reader)) {
    uint32_t size;
    std::memcpy(&size, chunk + 4, 4);
    EXPECT_LT(size, 0x1000000u);
    out->insert(out->end(), chunk, chunk + size);
    if (places) places->push_back(reinterpret_cast<uintptr_t>(chunk));
    // Released only after the copy, because the ring may then fill the space again.
    STRM_release(reader, chunk);
    ++count;
  }
  return count;
}

// The chunks of a stream as a reader sees them: the end chunk's size padded
// so that the next chunk starts at a 64-byte boundary (pad bytes unknown).
void expectSameChunks(const std::vector<uint8_t>& got, const std::vector<uint8_t>& sent) {
  size_t g = 0, s = 0;
  while (s < sent.size()) {
    // The same as g + 8 <= got.size(): a whole header must be there before it is read. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_LT(g + 8, got.size() + 1);
    uint32_t tag, size, gotSize;
    std::memcpy(&tag, &sent[s], 4);
    std::memcpy(&size, &sent[s + 4], 4);
    std::memcpy(&gotSize, &got[g + 4], 4);
    ASSERT_EQ(std::memcmp(&got[g], &sent[s], 4), 0) << "tag at " << s;
    // An 8-byte end chunk may come back with a size from 8 to 71, so its tag and this range are
    // checked instead of equal bytes.
    if (tag == kEnd) {
      EXPECT_GE(gotSize, size);
      EXPECT_LT(gotSize, size + 64);
      EXPECT_EQ(g + gotSize, got.size()) << "nothing after the end chunk";
      return;
    }
    ASSERT_EQ(gotSize, size) << "chunk at " << s;
    ASSERT_EQ(std::memcmp(&got[g], &sent[s], size), 0) << "chunk at " << s;
    g += size;
    s += size;
  }
}

// Where the first end chunk of the chunks taken ends (0: none), and how many
// chunks lie before that place.
size_t endOfFirstStream(const std::vector<uint8_t>& got, size_t* chunks = nullptr) {
  // i starts at 1 so that the count takes in the end chunk itself. After two data chunks and an
  // end chunk it is 3, which is also the zero-based index of the next stream's first chunk in
  // places.
  for (size_t at = 0, i = 1; at + 8 <= got.size(); ++i) {
    uint32_t tag, size;
    std::memcpy(&tag, &got[at], 4);
    std::memcpy(&size, &got[at + 4], 4);
    at += size;
    if (tag == kEnd) {
      if (chunks) *chunks = i;
      return at;
    }
  }
  return 0;
}

TEST(StreamBuffer, SizesAndRefusals) {
  EXPECT_EQ(STRM_size(2, 1, 1), 464u + 2 * 296 + 12 + 16);
  // Neighbouring rows stand on the two sides of a limit: 6143 is refused and 6144 accepted, and
  // the block doubles at 16384 and again at 32768.
  const struct {
    uint32_t data;
    bool accepted;
    int32_t block;
  } cases[] = {{6143, false, 0}, {6144, true, 2048}, {16383, true, 2048}, {16384, true, 4096},
               {32767, true, 4096}, {32768, true, 8192}};
  for (const auto& c : cases) {
    Ring ring(c.data, 2);
    EXPECT_EQ(ring.reader != nullptr, c.accepted) << c.data;
    // For 6143 bytes the reader is null, and the block size of a null reader must read as 0.
    EXPECT_EQ(STRM_blocksize(ring.reader), c.block) << c.data;
  }
  std::vector<uint8_t> memory(70000);
  // One count is out of range in each row: 1 or 257 slots, 0 or 17 routes, no reader, or three
  // readers on only two routes.
  const struct {
    int slots, routes, readers;
  } bad[] = {{1, 1, 1}, {257, 1, 1}, {2, 0, 1}, {2, 17, 1}, {2, 2, 0}, {2, 2, 3}};
  for (const auto& c : bad)
    EXPECT_EQ(STRM_create(c.slots, c.routes, c.readers, memory.data(), 60000), nullptr) << c.slots << c.routes;
  EXPECT_EQ(STRM_nextchunk(nullptr), nullptr);
  EXPECT_EQ(STRM_addmemory(nullptr, memory.data(), 8, kEnd, 0), 0u);
}

TEST(StreamBuffer, MemoryRequestsReachTheReaderInOrderThroughEveryWrap) {
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    // The ring has at most 9143 data bytes while the first stream averages about 18300, so reading
    // typically has to pass the ring's end and wait for releases.
    Ring ring(6144 + random() % 3000);
    const std::vector<uint8_t> first = stream(random, 40, 900, 1);
    const std::vector<uint8_t> second = stream(random, 30, 1500, 9);
    // Taken for a chunk, these bytes would claim a size of 0x55555555, so reading has to stop at
    // the end tag and not at the given length.
    std::vector<uint8_t> junk(200, 0x55);  // after the end chunk: never reaches a reader
    std::vector<uint8_t> firstWithJunk = first;
    firstWithJunk.insert(firstWithJunk.end(), junk.begin(), junk.end());
    const uint32_t a = STRM_addmemory(ring.reader, firstWithJunk.data(), static_cast<uint32_t>(firstWithJunk.size()), kEnd, 0);
    // The length is the last argument here and the third one above; either way the whole stream
    // must arrive.
    const uint32_t b = STRM_addmemory(ring.reader, second.data(), 0, kEnd, static_cast<uint32_t>(second.size()));
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    std::vector<uint8_t> got;
    std::vector<uintptr_t> places;
    // STRM_isidle stays false while chunks still wait for the reader, so the loop also empties the
    // ring. The pass limit turns a stuck buffer into a failed assertion instead of an endless
    // loop.
    for (int pass = 0; pass < 1000 && !STRM_isidle(ring.reader); ++pass) drain(ring.reader, &got, &places);
    ASSERT_TRUE(STRM_isidle(ring.reader)) << round;
    EXPECT_EQ(STRM_buffered(ring.reader), 0u);
    // Split at the first end chunk: the second stream's first chunk starts on 64.
    size_t chunks = 0;
    const size_t split = endOfFirstStream(got, &chunks);
    ASSERT_GT(split, 0u);
    EXPECT_EQ(places[chunks] % 64, 0u) << "the chunk after an end chunk";
    expectSameChunks(std::vector<uint8_t>(got.begin(), got.begin() + static_cast<long>(split)), first);
    expectSameChunks(std::vector<uint8_t>(got.begin() + static_cast<long>(split), got.end()), second);
  }
}

TEST(StreamBuffer, AFullRingStallsAndAReleaseResumesIt) {
  std::mt19937 random(3);
  Ring ring(6144);
  const std::vector<uint8_t> data = stream(random, 60, 500);
  ASSERT_NE(STRM_addmemory(ring.reader, data.data(), static_cast<uint32_t>(data.size()), kEnd, 0), 0u);
  // Sixty chunks average about 15500 bytes, far more than the ring holds. The state is read
  // straight after the call, so the request must have filled what it can by the time that returns.
  EXPECT_EQ(STRM_state(ring.reader), STRM_STALLED);
  const uint32_t available = STRM_available(ring.reader);
  EXPECT_GT(available, 0u);
  // Nothing has been released yet, so what waits for the only reader is all that the ring holds.
  EXPECT_EQ(STRM_buffered(ring.reader), available);
  std::vector<uint8_t> all;
  drain(ring.reader, &all);
  EXPECT_NE(STRM_state(ring.reader), STRM_STALLED) << "the releases let it read on";
  for (int pass = 0; pass < 1000 && !STRM_isidle(ring.reader); ++pass) drain(ring.reader, &all);
  expectSameChunks(all, data);
}

TEST(StreamBuffer, AChunkReleasedTwiceIsFreedOnce) {
  std::mt19937 random(8);
  Ring ring(32768);
  const std::vector<uint8_t> data = stream(random, 10, 500);
  ASSERT_NE(STRM_addmemory(ring.reader, data.data(), static_cast<uint32_t>(data.size()), kEnd, 0), 0u);
  // At most 5078 bytes go into 32768, so no release is needed to finish reading. The state turns
  // idle although every chunk still waits for the reader.
  ASSERT_EQ(STRM_state(ring.reader), STRM_IDLE) << "read whole";
  const uint32_t buffered = STRM_buffered(ring.reader);
  uint8_t* chunk = STRM_nextchunk(ring.reader);
  ASSERT_NE(chunk, nullptr);
  uint32_t size;
  std::memcpy(&size, chunk + 4, 4);
  STRM_release(ring.reader, chunk);
  STRM_release(ring.reader, chunk);
  // Taking the chunk leaves the count alone. The first release lowers it by the whole chunk,
  // header included, and the second changes nothing.
  EXPECT_EQ(STRM_buffered(ring.reader), buffered - size);
  uint8_t outside[16] = {};
  STRM_release(ring.reader, outside);
  EXPECT_EQ(STRM_buffered(ring.reader), buffered - size) << "a chunk outside the ring is ignored";
}

TEST(StreamBuffer, ACorruptSizeEndsTheRequest) {
  // The first two sizes do not fit in 24 bits; the last two are smaller than the 8-byte header
  // that every size includes.
  for (const uint32_t corrupt : {0x01000000u, 0xFFFFFFFFu, 7u, 0u}) {
    std::mt19937 random(4);
    Ring ring(8192);
    std::vector<uint8_t> data = stream(random, 3, 100);
    const size_t bad = data.size() - 8;  // the end chunk's place
    // A complete stream placed behind the corrupt chunk. If the buffer skipped the bad chunk and
    // read on, these chunks would appear in got.
    std::vector<uint8_t> tail = stream(random, 3, 100);
    data.resize(bad);
    putChunk(data, kData, 40, 3);
    std::memcpy(&data[bad + 4], &corrupt, 4);
    data.insert(data.end(), tail.begin(), tail.end());
    ASSERT_NE(STRM_addmemory(ring.reader, data.data(), static_cast<uint32_t>(data.size()), kEnd, 0), 0u);
    std::vector<uint8_t> got;
    while (!STRM_isidle(ring.reader)) drain(ring.reader, &got);
    std::vector<uint8_t> expect(data.begin(), data.begin() + static_cast<long>(bad));
    // The reader still gets an end chunk, although the data has none at this place: the buffer
    // must supply it so that the reader sees the stream finish.
    putChunk(expect, kEnd, 0, 0);
    expectSameChunks(got, expect);
  }
}

TEST(StreamBuffer, ChunksCarryingTheRingsMarkerTagsAreDropped) {
  Ring ring(8192);
  std::vector<uint8_t> data;
  putChunk(data, kData, 10, 1);
  putChunk(data, STRM_WRAPTAG, 30, 2);
  putChunk(data, STRM_RELEASEDTAG, 20, 3);
  putChunk(data, kData, 12, 4);
  putChunk(data, kEnd, 0, 0);
  ASSERT_NE(STRM_addmemory(ring.reader, data.data(), static_cast<uint32_t>(data.size()), kEnd, 0), 0u);
  std::vector<uint8_t> got;
  EXPECT_EQ(drain(ring.reader, &got), 3);
  // The first chunk takes 10 + 8 = 18 bytes and the second one's payload starts 8 further on,
  // where its seed is found.
  EXPECT_EQ(got[18 + 8], 4) << "the second data chunk follows the first";
  // Dropped chunks must give back their space too, since no reader will ever release them.
  EXPECT_EQ(STRM_buffered(ring.reader), 0u);
}

TEST(StreamBuffer, RoutesAreSetOnlyWhileIdleAndTheLastStaysACatchAll) {
  Ring ring(8192, 4, 3, 2);
  ASSERT_NE(ring.reader, nullptr);
  StrmReader* second = STRM_reader(ring.reader, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(STRM_readernumber(second), 2);
  // Routes count from 1 and this buffer has three. Route 3 has to go on taking whatever the others
  // leave, so it cannot be narrowed to some tags.
  EXPECT_FALSE(STRM_setroute(ring.reader, 3, 0xFF, 0x44, 1)) << "the last route";
  EXPECT_FALSE(STRM_setroute(ring.reader, 4, 0, 0, 1));
  EXPECT_FALSE(STRM_setroute(ring.reader, 1, 0, 0, 3)) << "no third reader";
  // With all mask bits set a route picks one exact tag. The -1 on the next route names no reader,
  // so its chunks are thrown away.
  EXPECT_TRUE(STRM_setroute(ring.reader, 1, 0xFFFFFFFFu, tagOf("AUDB"), 2));
  EXPECT_TRUE(STRM_setroute(ring.reader, 2, 0xFFFFFFFFu, tagOf("JUNK"), -1));
  std::vector<uint8_t> data;
  putChunk(data, kData, 10, 1);
  putChunk(data, tagOf("AUDB"), 20, 2);
  putChunk(data, tagOf("JUNK"), 30, 3);
  putChunk(data, kData, 40, 4);
  putChunk(data, kEnd, 0, 0);
  std::vector<uint8_t> big;
  // Makes 200 * 98 = 19600 bytes, over twice the ring, so the request cannot finish unless chunks
  // are released.
  for (int i = 0; i < 200; ++i) putChunk(big, kData, 90, 1);
  ASSERT_NE(STRM_addmemory(ring.reader, data.data(), static_cast<uint32_t>(data.size()), kEnd, 0), 0u);
  EXPECT_EQ(STRM_available(second), 28u);
  // The two data chunks and the end chunk, padded to the next 64-byte boundary.
  EXPECT_GE(STRM_available(ring.reader), 18u + 48u + 8u);
  EXPECT_LT(STRM_available(ring.reader), 18u + 48u + 72u);
  uint8_t* audio = STRM_nextchunk(second);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio[8], 2);
  STRM_release(second, audio);
  std::vector<uint8_t> got;
  EXPECT_EQ(drain(ring.reader, &got), 3) << "the junk chunk was dropped";
  EXPECT_EQ(got[18 + 8], 4) << "the second data chunk follows the first";
  // A route set while reading is refused.
  ASSERT_NE(STRM_addmemory(ring.reader, big.data(), static_cast<uint32_t>(big.size()), kEnd, 0), 0u);
  EXPECT_NE(STRM_state(ring.reader), STRM_IDLE);
  EXPECT_FALSE(STRM_setroute(ring.reader, 1, 0, 0, 1));
  STRM_flush(ring.reader);
  EXPECT_EQ(STRM_state(ring.reader), STRM_IDLE) << "a stalled buffer is idle after a flush";
  EXPECT_EQ(STRM_available(ring.reader), 0u);
  EXPECT_EQ(STRM_buffered(ring.reader), 0u);
  EXPECT_TRUE(STRM_setroute(ring.reader, 1, 0, 0, 1));
}

TEST(StreamBuffer, RequestIdsAreNeverZeroAndDoNotRepeat) {
  std::mt19937 random(5);
  Ring ring(6144, 8);
  const std::vector<uint8_t> data = stream(random, 60, 500);
  // Too long for the ring, this request stalls and stays the one being read, which keeps the later
  // ones queued.
  const uint32_t reading = STRM_addmemory(ring.reader, data.data(), static_cast<uint32_t>(data.size()), kEnd, 0);
  ASSERT_NE(reading, 0u);
  std::set<uint32_t> seen{reading};
  // Only seven slots are left for 100000 requests, so slots are used again and again while the ids
  // must still differ.
  for (int i = 0; i < 100000; ++i) {
    const uint32_t id = STRM_addmemory(ring.reader, data.data(), static_cast<uint32_t>(data.size()), kEnd, 0);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(seen.insert(id).second) << i;
    EXPECT_EQ(STRM_requeststate(ring.reader, id), STRMREQ_QUEUED);
    STRM_cancel(ring.reader, id);
    ASSERT_EQ(STRM_requeststate(ring.reader, id), 0) << "a cancelled queued request is free";
  }
  std::vector<uint32_t> held;
  for (uint32_t id; (id = STRM_addfile(ring.reader, "X", 0, kEnd)) != 0;) held.push_back(id);
  EXPECT_EQ(held.size(), 7u) << "no slot left";
  EXPECT_EQ(STRM_requeststate(ring.reader, reading), STRMREQ_READING);
  STRM_cancel(ring.reader, reading);
  // Unlike a queued request, one cancelled during reading does not vanish at once: its id still
  // answers with this state.
  EXPECT_EQ(STRM_requeststate(ring.reader, reading), STRMREQ_CANCELLED);
  EXPECT_EQ(STRM_available(ring.reader), 0u) << "the cancelled request's chunks left the reader";
  EXPECT_EQ(STRM_buffered(ring.reader), 0u);
  STRM_flush(ring.reader);
  EXPECT_EQ(STRM_state(ring.reader), STRM_IDLE);
}

class StreamBufferFiles : public FileSystemTest {};

// Reads a file through the buffer while a reader thread takes and releases;
// every byte arrives once, in order.
TEST_F(StreamBufferFiles, AReaderThreadGetsEveryByteOfAFileOnceInOrder) {
  std::mt19937 random(11);
  const std::vector<uint8_t> first = stream(random, 400, 3000, 1);
  const std::vector<uint8_t> second = stream(random, 200, 3000, 5);
  std::vector<uint8_t> both = first;
  const size_t secondAt = both.size();
  both.insert(both.end(), second.begin(), second.end());
  file("stream.dat", both);
  Ring ring(16384, 4);
  STRM_setthreshold(ring.reader, 4096);
  std::vector<uint8_t> got;
  std::thread readerThread([&] {
    // Counts empty drains, not only those in a row. After 20000 of them, each with a nap of at
    // least 50 microseconds, the thread gives up, so a stuck read cannot block the join.
    for (int idle = 0; idle < 20000;) {
      if (drain(ring.reader, &got) == 0) {
        ++idle;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
      // The buffer is idle before the first request too; without the size check the thread could
      // leave before any data came.
      if (got.size() > 0 && STRM_isidle(ring.reader)) break;
    }
  });
  ASSERT_NE(STRM_addfile(ring.reader, "stream.dat", 0, kEnd), 0u);
  // The same path again: the open file is read on, from the second stream's start.
  ASSERT_NE(STRM_addfile(ring.reader, "stream.dat", static_cast<uint32_t>(secondAt), kEnd), 0u);
  // Until this returns, got belongs to the reader thread; only afterwards may it be read here.
  readerThread.join();
  const size_t split = endOfFirstStream(got);
  ASSERT_GT(split, 0u);
  expectSameChunks(std::vector<uint8_t>(got.begin(), got.begin() + static_cast<long>(split)), first);
  expectSameChunks(std::vector<uint8_t>(got.begin() + static_cast<long>(split), got.end()), second);
  STRM_close(ring.reader);
  EXPECT_EQ(STRM_state(ring.reader), 0) << "a closed buffer answers nothing";
}

TEST_F(StreamBufferFiles, AFileThatDoesNotOpenLeavesTheBufferReadingUntilFlushed) {
  Ring ring(8192);
  ASSERT_NE(STRM_addfile(ring.reader, "missing.dat", 0, kEnd), 0u);
  // Ends early if the state changes; otherwise it watches for at least 200 milliseconds, so a late
  // change is caught as well.
  for (int i = 0; i < 200 && STRM_state(ring.reader) == STRM_READING; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(STRM_state(ring.reader), STRM_READING);
  EXPECT_EQ(STRM_available(ring.reader), 0u);
  STRM_close(ring.reader);
}

}  // namespace
