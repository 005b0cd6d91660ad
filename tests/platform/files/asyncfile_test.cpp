/*
 * Runs asynchronous loads and reads against real files and follows a request from its start to its
 * release. Starting one returns a handle, or 0 when it is refused, and the work then goes on in a
 * device thread. ASYNCFILE_release waits for the end, hands over data and length, and makes the
 * handle unknown. After that ASYNCFILE_isdone and ASYNCFILE_release answer -1 for it. The tests
 * also cover cancelling, running out of requests, and shutting down with work in progress.
 */
#include "platform/files/asyncfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "file_fixture.h"
#include "platform/memory/heap.h"

namespace {

// Every test starts with 16 request blocks, a number the free list test depends on.
// ASYNCFILE_isdone gives 0 only while work is outstanding and -1 for an unknown handle, so
// waitDone also returns for a handle that is already gone.
class AsyncFileTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    ASYNCFILE_init(16, FILE_ALLOC_HIGH);
  }
  // Returns once no operation of the request is outstanding.
  void waitDone(uint32_t request) {
    while (ASYNCFILE_isdone(request) == 0) std::this_thread::yield();
  }
};

// Atomic because the device thread writes it while the test thread polls it.
std::atomic<uint32_t> calledWith{0};
void remember(uint32_t request) { calledWith = request; }

// A full piece does not tell whether the file goes on. With 16384 bytes in two full pieces, the
// load learns of the end from a third read that brings nothing, and that read must not change the
// length or the data.
TEST_F(AsyncFileTest, AWholeFileLoadOfTwoFullPiecesEndsWithAnEmptyOne) {
  const auto bytes = patternBytes(16384);
  file("sixteen.dat", bytes);
  uint32_t request = ASYNCFILE_load("SIXTEEN.DAT", 0);
  // Handles start at 256 or above, which keeps 0 free to mean that no request was started.
  ASSERT_GE(request, 256u);
  ASYNCFILE_setcallback(request, remember);
  waitDone(request);
  void* data = nullptr;
  int32_t length = 0;
  ASSERT_EQ(ASYNCFILE_release(request, &data, &length), 1);
  // The device thread calls back just after it marks the request done.
  for (int i = 0; i < 5000 && calledWith.load() != request; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(calledWith.load(), request);
  ASSERT_EQ(length, 16384);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + length), bytes);
  EXPECT_EQ(MEM_size(data), 16384);
  // A load without a buffer of the caller's own allocates the block, and release passes it on to
  // the caller, who has to free it.
  MEM_free(data);
  EXPECT_EQ(ASYNCFILE_release(request, &data, &length), -1) << "the recycled handle is unknown";
  EXPECT_EQ(ASYNCFILE_isdone(request), -1);
}

TEST_F(AsyncFileTest, LoadsIntoABufferAndReadsPartOfAnOpenFile) {
  const auto bytes = patternBytes(20000);
  file("f.dat", bytes);
  std::vector<uint8_t> buffer(30000, 0);
  // The limit of 10000 is half the file. The byte at index 10000 must stay 0, which shows that
  // nothing is written past the limit.
  uint32_t request = ASYNCFILE_loadat("f.dat", buffer.data(), 10000);
  void* data;
  int32_t length;
  ASSERT_EQ(ASYNCFILE_release(request, &data, &length), 1);
  // The data is the caller's own buffer here, so there is no block to free.
  EXPECT_EQ(data, buffer.data());
  EXPECT_EQ(length, 10000);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 10000, buffer.begin()));
  EXPECT_EQ(buffer[10000], 0);

  int32_t handle = 0;
  ASSERT_EQ(FILE_rawopen("f.dat", FILE_READONLY, &handle), 1);
  // Asks for 30000 bytes from offset 5000 of a 20000 byte file and gets 20000 - 5000 = 15000. The
  // raw handle stays with the caller, who closes it afterwards.
  request = ASYNCFILE_read(handle, 5000, buffer.data(), 30000);
  ASSERT_EQ(ASYNCFILE_release(request, &data, &length), 1);
  EXPECT_EQ(length, 15000) << "the read ends with the file";
  EXPECT_TRUE(std::equal(bytes.begin() + 5000, bytes.end(), buffer.begin()));
  FILE_rawclose(handle);
}

TEST_F(AsyncFileTest, AMissingFileFinishesWithNothing) {
  uint32_t request = ASYNCFILE_load("missing.dat", 0);
  ASSERT_NE(request, 0u);
  // Starts as a pointer that is not null, and the length as -1, so the checks below prove that
  // release wrote both.
  void* data = &data;
  int32_t length = -1;
  // A missing file is no error at the start: the request gets a handle, runs, and is released
  // normally with a null block and length 0.
  EXPECT_EQ(ASYNCFILE_release(request, &data, &length), 1);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(AsyncFileTest, CancelledLoadsReturnToTheFreeList) {
  file("big.dat", patternBytes(200000));
  // Cancelled while its first step is held back: the file is closed and the request freed unreleased.
  uint32_t request = 0;
  FILESYS_atomic(
      [](int, void* out) -> void* {
        *static_cast<uint32_t*>(out) = ASYNCFILE_load("big.dat", 0);
        return nullptr;
      },
      0, 50, &request);
  ASSERT_NE(request, 0u);
  EXPECT_EQ(ASYNCFILE_cancel(request), 1);
  // The first cancel already gave up the handle, so a second one is refused even if the device
  // thread has not finished with the request yet.
  EXPECT_EQ(ASYNCFILE_cancel(request), -1);
  while (ASYNCFILE_isdone(request) != -1) std::this_thread::yield();
  void* data;
  int32_t length;
  EXPECT_EQ(ASYNCFILE_release(request, &data, &length), -1);
  // Every request is free again: 16 loads can start.
  std::vector<uint32_t> requests;
  // Uses all 16 blocks from SetUp. Had the cancelled request kept its block, the last of these
  // loads would return 0.
  for (int i = 0; i < 16; ++i) requests.push_back(ASYNCFILE_load("big.dat", 0));
  for (uint32_t r : requests) ASSERT_NE(r, 0u);
  // A finished load holds its block until it is released, so the seventeenth is refused however
  // fast the others complete.
  EXPECT_EQ(ASYNCFILE_load("big.dat", 0), 0u);
  EXPECT_NE(errors.reports().find("ASYNCFILE_load - out of async request blocks"), std::string::npos);
  for (uint32_t r : requests) {
    ASSERT_EQ(ASYNCFILE_release(r, &data, &length), 1);
    EXPECT_EQ(length, 200000);
    MEM_free(data);
  }
}

TEST_F(AsyncFileTest, ReleasingTwiceIsReported) {
  file("f.dat", patternBytes(100));
  uint32_t request = ASYNCFILE_load("f.dat", 0);
  waitDone(request);
  void* data;
  int32_t length;
  ASSERT_EQ(ASYNCFILE_release(request, &data, &length), 1);
  MEM_free(data);
  EXPECT_EQ(ASYNCFILE_release(request, &data, &length), -1);
  ASYNCFILE_setcallback(request, remember);
  EXPECT_NE(errors.reports().find("ASYNCFILE_setcallback - unknown request handle"), std::string::npos);
}

TEST_F(AsyncFileTest, TooManyRequestsAreRefused) {
  // The fixture has already initialised the module, and a second initialisation would be reported
  // as such before the limit could be tested.
  ASYNCFILE_shutdown();
  ASYNCFILE_init(300, 0);
  EXPECT_NE(errors.reports().find("ASYNCFILE_init - too many async requests specified (max 256)"), std::string::npos);
  // The refused call leaves the module uninitialised instead of falling back to 256 blocks, so no
  // load can start.
  EXPECT_EQ(ASYNCFILE_load("f.dat", 0), 0u);
  ASYNCFILE_init(4, 0);
  ASYNCFILE_init(4, 0);
  EXPECT_NE(errors.reports().find("ASYNCFILE_init - already initialized"), std::string::npos);
}

TEST_F(AsyncFileTest, ThreadsLoadOnSeveralDevicesAtOnce) {
  const auto bytes = patternBytes(50000);
  file("shared.dat", bytes);
  const char* paths[] = {"shared.dat", "C:\\SHARED.DAT", "d:shared.dat"};
  std::atomic<int> loaded{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // A zero handle means that no block was free at that moment, so the thread yields and
        // tries again.
        uint32_t request = 0;
        while (!(request = ASYNCFILE_load(paths[(t + i) % 3], 0))) std::this_thread::yield();
        void* data;
        int32_t length;
        if (ASYNCFILE_release(request, &data, &length) == 1 && length == 50000 &&
            std::equal(bytes.begin(), bytes.end(), static_cast<uint8_t*>(data)))
          ++loaded;
        MEM_free(data);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Four threads with ten loads each. The paths are three spellings of one file, so each load must
  // bring the same 50000 bytes.
  EXPECT_EQ(loaded.load(), 40);
}

TEST_F(AsyncFileTest, ShutdownCancelsRequestsInFlight) {
  file("big.dat", patternBytes(1 << 20));
  for (int i = 0; i < 8; ++i) ASSERT_NE(ASYNCFILE_load("big.dat", 0), 0u);
  // Shuts down the whole file system, not just this module, while loads of 1 MiB may still be
  // running. It has to end them by itself, and later loads are refused.
  FILE_shutdown();
  EXPECT_EQ(ASYNCFILE_load("big.dat", 0), 0u);
}

}  // namespace
