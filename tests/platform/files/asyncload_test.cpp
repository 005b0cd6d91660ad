/*
 * Tests a loader that reads whole files into buffers through a fixed set of request slots and
 * looks for each name in two folders. A started request ends as done or failed and keeps its slot
 * until ASYNCLOAD_cancel drops the buffer and makes it idle again. Folders are set before
 * ASYNCLOAD_init, and the loader is shut down before the file system but destroyed after it. The
 * tests read the fields of the request directly, so they wait for the end of a load before they
 * look at its result.
 */
#include "platform/files/asyncload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <atomic>
#include <utility>
#include <vector>

#include "file_fixture.h"
#include "host/files/file_path.h"
#include "platform/memory/heap.h"

namespace {

class AsyncLoadTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    // Both folders end in a slash because a direct join adds no separator, as the path test shows
    // with "gamea.dat". It also lets a test build the expected path as second + "cd.dat".
    first = (home.root / "game").string() + "/";
    second = (home.root / "install").string() + "/";
    std::filesystem::create_directories(second);
    host::setPathRoots(first, second, "");
    ASYNCLOAD_setfolders(&loader, first.c_str(), second.c_str());
    ASYNCLOAD_init(&loader);
  }
  // The loader stops while the file system still runs, and its memory goes last. The path roots
  // outlive the fixture object, so they are set again for the tests that follow.
  void TearDown() override {
    ASYNCLOAD_shutdown(&loader);
    FileSystemTest::TearDown();
    ASYNCLOAD_destroy(&loader);
    host::setPathRoots("", "", "");
  }
  // Uses EXPECT because an ASSERT needs a function without a return value. The slot stays taken,
  // and a test that wants it back must cancel the request.
  AsyncLoadRequest* loadAndWait(const char* name) {
    AsyncLoadRequest* request = ASYNCLOAD_start(&loader, name, 0, 150);
    EXPECT_NE(request, nullptr);
    if (request) ASYNCLOAD_wait(request);
    return request;
  }

  AsyncLoader loader;
  std::string first, second;
};

TEST_F(AsyncLoadTest, LoadsAWholeFile) {
  const auto bytes = patternBytes(16384);
  file("data/Scripts.DAT", bytes);
  // Differs from the file on disk in case and separator, and must still find it.
  AsyncLoadRequest* request = loadAndWait("DATA\\scripts.dat");
  ASSERT_EQ(request->state.load(), ASYNCLOAD_DONE);
  ASSERT_EQ(request->fileSize, 16384);
  EXPECT_EQ(std::vector<uint8_t>(request->buffer, request->buffer + 16384), bytes);
  EXPECT_EQ(request->rawHandle, 0) << "the file is closed";
  // Cancelling a finished load is the normal way to give back its buffer and slot.
  ASYNCLOAD_cancel(request);
  EXPECT_EQ(request->state.load(), ASYNCLOAD_IDLE);
  EXPECT_EQ(request->buffer, nullptr);
}

TEST_F(AsyncLoadTest, ANameFoundOnlyUnderTheSecondFolderIsLoadedFromThere) {
  writeFile(home.root / "install" / "cd.dat", patternBytes(5000, 9));
  AsyncLoadRequest* request = loadAndWait("cd.dat");
  ASSERT_EQ(request->state.load(), ASYNCLOAD_DONE);
  EXPECT_EQ(std::string(request->path), second + "cd.dat");
  EXPECT_EQ(request->fileSize, 5000);
  EXPECT_EQ(request->buffer[1], patternBytes(5000, 9)[1]);
}

TEST_F(AsyncLoadTest, MissingAndEmptyFilesFail) {
  file("empty.dat", {});
  // Starting succeeds for all three names, and the failure shows only in the state after the wait.
  // A failed request also needs the cancel to become idle.
  for (const char* name : {"empty.dat", "missing.dat", "../outside.dat"}) {
    AsyncLoadRequest* request = loadAndWait(name);
    EXPECT_EQ(request->state.load(), ASYNCLOAD_FAILED) << name;
    EXPECT_EQ(request->buffer, nullptr);
    ASYNCLOAD_cancel(request);
    EXPECT_EQ(request->state.load(), ASYNCLOAD_IDLE);
  }
}

TEST_F(AsyncLoadTest, TwentyTwoBusyRequestsRefuseTheTwentyThird) {
  file("f.dat", patternBytes(1000));
  std::vector<AsyncLoadRequest*> requests;
  for (int i = 0; i < ASYNCLOAD_REQUESTS; ++i) requests.push_back(ASYNCLOAD_start(&loader, "f.dat", 0, 150));
  for (AsyncLoadRequest* request : requests) ASSERT_NE(request, nullptr);
  // Some of the loads may be finished by now, but a done request still counts as busy.
  EXPECT_EQ(ASYNCLOAD_start(&loader, "f.dat", 0, 150), nullptr);
  for (AsyncLoadRequest* request : requests) ASYNCLOAD_wait(request);
  ASYNCLOAD_cancel(requests[5]);
  // Slot 5 is the only free one, so the new request has to come back at the same address.
  EXPECT_EQ(ASYNCLOAD_start(&loader, "f.dat", 0, 150), requests[5]) << "a cancelled slot is free again";
}

TEST_F(AsyncLoadTest, WaitingRaisesThePieceSize) {
  file("big.dat", patternBytes(600000));
  std::atomic<AsyncLoadRequest*> request{nullptr};
  std::atomic<bool> holding{false};
  // Another thread holds the device until the wait has begun, so that every
  // read runs with the pieces of a waited-for request.
  std::thread holder([&] {
    // The callback is a plain function with a single data pointer and cannot capture, so the pair
    // carries both atomics to it.
    std::pair<std::atomic<AsyncLoadRequest*>*, std::atomic<bool>*> shared(&request, &holding);
    FILESYS_atomic(
        [](int, void* data) -> void* {
          auto* state = static_cast<std::pair<std::atomic<AsyncLoadRequest*>*, std::atomic<bool>*>*>(data);
          *state->second = true;
          // Leaves only when ASYNCLOAD_wait has raised the piece size. The wait must therefore do
          // that before it needs the device, or both threads would stand still.
          while (!state->first->load() || state->first->load()->pieceSize.load() != ASYNCLOAD_WAITPIECE)
            std::this_thread::yield();
          return nullptr;
        },
        0, 100, &shared);
  });
  while (!holding) std::this_thread::yield();
  AsyncLoadRequest* started = ASYNCLOAD_start(&loader, "big.dat", 0, 150);
  // Has to be published before the wait begins, since the holder looks for the raised piece size
  // through this pointer.
  request = started;
  ASYNCLOAD_wait(started);
  holder.join();
  ASSERT_EQ(started->state.load(), ASYNCLOAD_DONE);
  // Four full pieces and a shorter fifth read, whose length is what remains of the 600000 bytes.
  // Any read with another piece size would leave a different remainder.
  EXPECT_EQ(started->lastRead, 600000 - 4 * ASYNCLOAD_WAITPIECE);
  EXPECT_EQ(started->buffer[599999], patternBytes(600000)[599999]);
}

TEST_F(AsyncLoadTest, CancellingARunningLoadEndsIdle) {
  file("big.dat", patternBytes(1 << 20));
  AsyncLoadRequest* request = ASYNCLOAD_start(&loader, "big.dat", 0, 150);
  // The load may be running or already finished at this point. The wait covers both, and the
  // request must end idle, not done.
  ASYNCLOAD_cancel(request);
  ASYNCLOAD_wait(request);
  EXPECT_EQ(request->state.load(), ASYNCLOAD_IDLE);
  EXPECT_EQ(request->buffer, nullptr);
}

TEST_F(AsyncLoadTest, PathsJoinFolderAndName) {
  char out[ASYNCLOAD_PATH];
  struct Case {
    const char* name;
    const char* folder;
    bool direct;
    const char* path;
  } cases[] = {
      {"a.dat", "game/", true, "game/a.dat"},
      {"a.dat", "game", true, "gamea.dat"},
      {"a.viv|b.o", "game", true, "game/a.viv|b.o"},
      {"a.dat", "game", false, "game/a.dat"},
      {"a.dat", "game\\", false, "game\\a.dat"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ASYNCLOAD_makepath(c.name, c.folder, out, c.direct));
    EXPECT_STREQ(out, c.path);
  }
  // A path too long for the buffer is refused, not cut.
  EXPECT_FALSE(ASYNCLOAD_makepath(std::string(300, 'x').c_str(), "game/", out, true));
}

TEST_F(AsyncLoadTest, ShutdownWithLoadsInFlightLeavesEveryRequestStopped) {
  file("big.dat", patternBytes(1 << 20));
  std::vector<AsyncLoadRequest*> requests;
  for (int i = 0; i < 10; ++i) requests.push_back(ASYNCLOAD_start(&loader, "big.dat", 0, 150));
  // The reverse of the order in TearDown: the file system goes first, with loads still in flight.
  // TearDown then shuts the loader down a second time, which must do no harm.
  FILE_shutdown();
  ASYNCLOAD_shutdown(&loader);
  for (AsyncLoadRequest* request : requests) {
    int state = request->state.load();
    // Timing decides which of the three end states a request reaches. Any other value would mean
    // that a load is still in progress.
    EXPECT_TRUE(state == ASYNCLOAD_IDLE || state == ASYNCLOAD_DONE || state == ASYNCLOAD_FAILED) << state;
  }
}

}  // namespace
