/*
 * Exercises the queued file operations, in which each device has a thread that runs its operations
 * by priority and then by arrival. An operation is queued for an id, waited for with
 * FILESYS_waitop and ended with FILESYS_completeop, which returns its result and forgets the id.
 * Many tests queue inside FILESYS_atomic, because operations of lower priority stay pending until
 * that call returns, and this makes the order predictable. A smaller number is a higher priority.
 * Callbacks write into a shared Record, and DeviceHold blocks the device thread to show what a
 * waiting thread does by itself.
 */
#include "platform/files/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "file_fixture.h"

namespace {

// Callbacks record the order they ran in and how often each operation was called back.
struct Record {
  // Guards the containers below, since callbacks for different devices run on different threads.
  std::mutex lock;
  std::vector<int> order;
  // Keyed by operation id, so a callback that ran twice shows as a count of 2.
  std::map<uint32_t, int> calls;
  std::map<uint32_t, int> statuses;
};

// The user pointer leads to a pair of the shared record and a tag. The tag goes into the order
// list, while the count and the status are filed under the id.
void recordCallback(uint32_t id, int status, void* user) {
  auto* entry = static_cast<std::pair<Record*, int>*>(user);
  std::lock_guard<std::mutex> hold(entry->first->lock);
  entry->first->order.push_back(entry->second);
  ++entry->first->calls[id];
  entry->first->statuses[id] = status;
}

// Counts the threads of this process: Linux lists one folder for each under /proc/self/task. Names
// that start with a dot are the "." and ".." entries and are skipped.
int threadCount() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  while (dirent* entry = readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  closedir(tasks);
  return count;
}

class FileTest : public FileSystemTest {
 public:
  // Queues a no-op on device 0 whose callback records tag.
  uint32_t queueTagged(int priority, std::pair<Record*, int>* tag) {
    // The tag travels as the operation's user data and comes back as the callback's last argument,
    // so it must stay alive until the callback has run.
    uint32_t id = FILE_queuesync(0, priority, tag);
    EXPECT_NE(id, 0u);
    FILESYS_callbackop(id, recordCallback);
    return id;
  }

 protected:
  Record record;
};

// The function given to FILESYS_atomic captures nothing, so all it needs arrives through its data
// pointer in a struct like this one.
struct HoldRequest {
  FileTest* test;
  std::vector<std::pair<Record*, int>>* tags;
  std::vector<uint32_t> ids;
};

TEST_F(FileTest, QueueOrderIsPriorityThenArrival) {
  std::vector<std::pair<Record*, int>> tags;
  // The tags are all added before an address is taken, since growing the vector later could move
  // them.
  for (int i = 0; i < 5; ++i) tags.push_back({&record, i});
  HoldRequest request{this, &tags, {}};
  // Holding the device keeps everything queued until the hold ends.
  FILESYS_atomic(
      [](int, void* data) -> void* {
        auto* r = static_cast<HoldRequest*>(data);
        // Priority 99 runs first and 120 next, then the three at 150 in arrival order, which gives
        // tags 4, 2, 0, 1, 3.
        const int priorities[] = {150, 150, 120, 150, 99};
        for (int i = 0; i < 5; ++i) r->ids.push_back(r->test->queueTagged(priorities[i], &(*r->tags)[i]));
        return nullptr;
      },
      0, 50, &request);
  // Waiting does not use up the id; it stays valid until FILESYS_completeop in the loop below.
  for (uint32_t id : request.ids) EXPECT_EQ(FILESYS_waitop(id), FILE_STATUS_DONE);
  EXPECT_EQ(record.order, (std::vector<int>{4, 2, 0, 1, 3}));
  for (uint32_t id : request.ids) {
    EXPECT_EQ(FILESYS_completeop(id), 0);
    EXPECT_EQ(FILESYS_opstatus(id), FILE_STATUS_UNKNOWN) << "a completed operation is forgotten";
  }
}

struct AtomicProbe {
  uint32_t lower = 0;   // queued by another thread at 150
  uint32_t higher = 0;  // queued by another thread at 99
  // Start values that the call must replace with the statuses it saw while it held the device.
  int lowerStatusInside = -9;
  int higherStatusInside = -9;
};

TEST_F(FileTest, AnAtomicCallHoldsLowerPrioritiesAndLetsHigherOnesRun) {
  AtomicProbe probe;
  FILESYS_atomic(
      [](int priority, void* data) -> void* {
        auto* p = static_cast<AtomicProbe*>(data);
        EXPECT_EQ(priority, 100);
        std::thread other([p] {
          p->lower = FILE_queuesync(0, 150, nullptr);
          p->higher = FILE_queuesync(0, 99, nullptr);
        });
        // Both ids are written by the other thread, so it must end before they are read here.
        other.join();
        // The wait can end inside the hold because 99 comes before the held priority 100. The
        // operation at 150 must still be pending at that moment.
        p->higherStatusInside = FILESYS_waitop(p->higher);
        p->lowerStatusInside = FILESYS_opstatus(p->lower);
        return p;
      },
      0, 100, &probe);
  EXPECT_EQ(probe.higherStatusInside, FILE_STATUS_DONE);
  EXPECT_EQ(probe.lowerStatusInside, FILE_STATUS_PENDING);
  EXPECT_EQ(FILESYS_waitop(probe.lower), FILE_STATUS_DONE);
  FILESYS_completeop(probe.lower);
  FILESYS_completeop(probe.higher);
}

TEST_F(FileTest, AnAtomicCallBelowTheHeldPriorityIsRefused) {
  struct Nested {
    // Starts as non-null so that the null found later proves the refused call returned it.
    void* at120 = reinterpret_cast<void*>(1);
    void* at99 = nullptr;
  } nested;
  void* result = FILESYS_atomic(
      [](int, void* data) -> void* {
        auto* n = static_cast<Nested*>(data);
        // Returns its own priority as a pointer, which tells a call that ran (99) from a refused
        // one (null).
        auto inner = [](int priority, void*) -> void* { return reinterpret_cast<void*>(static_cast<intptr_t>(priority)); };
        n->at120 = FILESYS_atomic(inner, 0, 120, nullptr);
        n->at99 = FILESYS_atomic(inner, 0, 99, nullptr);
        return n;
      },
      0, 100, &nested);
  EXPECT_EQ(result, &nested);
  EXPECT_EQ(nested.at120, nullptr);
  EXPECT_EQ(nested.at99, reinterpret_cast<void*>(99));
  EXPECT_NE(errors.reports().find("FILESYS_atomic - CALLED AT PRIORITY (120) LOWER THAN CURRENT DEVICE PRIORITY (100)."),
            std::string::npos);
  // A device number out of range is refused before the function is used, so a null function does
  // no harm here.
  EXPECT_EQ(FILESYS_atomic(nullptr, 40, 100, nullptr), nullptr);
  EXPECT_NE(errors.reports().find("ILLEGAL FILE DEVICE (40)"), std::string::npos);
}

TEST_F(FileTest, ReadsAndWritesThroughTheQueue) {
  const std::vector<uint8_t> bytes = patternBytes(70000);
  // Each step queues, waits and completes. The completed result depends on the operation: a handle
  // for an open, a byte count for a read or write, the size for a size query, and 1 or 0 for the
  // others.
  uint32_t id = FILE_queueopen("Out.Dat", FILE_CREATE | FILE_TRUNCATE, 100, nullptr);
  ASSERT_EQ(FILESYS_waitop(id), FILE_STATUS_DONE);
  int32_t handle = FILESYS_completeop(id);
  // Handles are negative, and 0 means that the open failed.
  ASSERT_LT(handle, 0);
  id = FILE_queuewrite(handle, 0, bytes.data(), 70000, 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 70000);
  id = FILE_queuesize(handle, 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 70000);
  std::vector<uint8_t> back(1000);
  // Only 70000 - 69500 = 500 of the 1000 bytes asked for are left, and a short read still counts
  // as done.
  id = FILE_queueread(handle, 69500, back.data(), 1000, 100, nullptr);
  EXPECT_EQ(FILESYS_waitop(id), FILE_STATUS_DONE);
  EXPECT_EQ(FILESYS_completeop(id), 500);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 500, bytes.begin() + 69500));
  id = FILE_queuesetend(handle, 100, 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 1) << "ends the file at the position the read left";
  id = FILE_queueclose(handle, 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 1);
  // Still 70000 bytes, because the read left the position at 69500 + 500 and the file was ended
  // there.
  EXPECT_EQ(std::filesystem::file_size("Out.Dat"), 70000u) << "a new file keeps the name it was given";
  id = FILE_queueexists("OUT.DAT", 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 1);
  id = FILE_queuedelete("out.dat", 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 1);
  id = FILE_queueexists("out.dat", 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 0);
  id = FILE_queueopen("missing.dat", FILE_READONLY, 100, nullptr);
  EXPECT_EQ(FILESYS_waitop(id), FILE_STATUS_FAILED);
  // The error code is read before completing, since the id is forgotten afterwards.
  EXPECT_NE(FILESYS_operror(id), 0);
  EXPECT_EQ(FILESYS_completeop(id), 0);
}

// Holds the device thread inside a callback until released (or 5 s pass).
struct DeviceHold {
  std::mutex lock;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  bool timedOut = false;

  // Runs on the device thread. It announces that it has been entered, then sleeps on the
  // condition, which gives up the lock so that release() can take it.
  static void callback(uint32_t, int, void* user) {
    auto* hold = static_cast<DeviceHold*>(user);
    std::unique_lock<std::mutex> guard(hold->lock);
    hold->entered = true;
    hold->changed.notify_all();
    // The limit keeps a failing test from hanging, and timedOut records that the hold ended by
    // itself and not through release().
    hold->timedOut = !hold->changed.wait_for(guard, std::chrono::seconds(5), [hold] { return hold->released; });
  }
  // The operation is queued under an atomic call that keeps it pending until
  // its callback is installed.
  void holdDevice() {
    // The atomic call at 50 keeps the sync at 100 from finishing before its callback is set. A
    // callback set after the finish runs at once within FILESYS_callbackop, and would block the
    // test's own thread instead of the device's.
    FILESYS_atomic(
        [](int, void* data) -> void* {
          auto* hold = static_cast<DeviceHold*>(data);
          hold->syncId = FILE_queuesync(0, 100, hold);
          FILESYS_callbackop(hold->syncId, callback);
          return nullptr;
        },
        0, 50, this);
    std::unique_lock<std::mutex> guard(lock);
    // Returns only when the device thread is inside the callback, so what is queued next cannot be
    // picked up by it.
    changed.wait(guard, [this] { return entered; });
  }
  void release() {
    {
      // The flag changes under the lock, so the waiting callback cannot miss it between its check
      // and its sleep.
      std::lock_guard<std::mutex> guard(lock);
      released = true;
    }
    changed.notify_all();
    FILESYS_waitop(syncId);
    FILESYS_completeop(syncId);
  }
  uint32_t syncId = 0;
};

// Creates or empties the file and returns its handle, or 0 if the open failed.
int32_t openScratch(const char* name) {
  uint32_t id = FILE_queueopen(name, FILE_CREATE | FILE_TRUNCATE, 100, nullptr);
  FILESYS_waitop(id);
  return FILESYS_completeop(id);
}

TEST_F(FileTest, AWaiterRunsItsOperationWhenTheDeviceIsIdleAndItIsNext) {
  int32_t handle = openScratch("Next.Dat");
  ASSERT_LT(handle, 0);
  DeviceHold hold;
  hold.holdDevice();
  const char bytes[] = "next";
  uint32_t id = FILE_queuewrite(handle, 0, bytes, 4, 100, nullptr);
  // The device thread is blocked in the callback, so the write can only be done by the thread that
  // waits for it.
  EXPECT_EQ(FILESYS_waitop(id), FILE_STATUS_DONE) << "done while the device thread is held";
  EXPECT_EQ(FILESYS_completeop(id), 4);
  hold.release();
  // Without this check, a write that was done only after the 5 s limit freed the device thread
  // would pass as well.
  EXPECT_FALSE(hold.timedOut);
  id = FILE_queueclose(handle, 100, nullptr);
  FILESYS_waitop(id);
  FILESYS_completeop(id);
}

TEST_F(FileTest, AWaiterNeverOvertakesEarlierOperations) {
  int32_t handle = openScratch("Order.Dat");
  ASSERT_LT(handle, 0);
  DeviceHold hold;
  hold.holdDevice();
  // Both writes go to offset 0, so the final content shows which ran last: "AAAA" would mean that
  // the second had overtaken the first.
  uint32_t first = FILE_queuewrite(handle, 0, "AAAA", 4, 100, nullptr);
  uint32_t second = FILE_queuewrite(handle, 0, "BBBB", 4, 100, nullptr);
  std::atomic<int> secondStatus{-9};
  // Waits on its own thread, because the wait cannot end before the device is released below.
  std::thread waiter([&] { secondStatus = FILESYS_waitop(second); });
  // Gives the waiter time to overtake, if it were able to, before the status is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(FILESYS_opstatus(second), FILE_STATUS_PENDING) << "the later write waits behind the first";
  hold.release();
  waiter.join();
  EXPECT_EQ(secondStatus, FILE_STATUS_DONE);
  FILESYS_waitop(first);
  FILESYS_completeop(first);
  FILESYS_completeop(second);
  char back[4] = {};
  uint32_t id = FILE_queueread(handle, 0, back, 4, 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 4);
  EXPECT_EQ(std::string(back, 4), "BBBB");
  id = FILE_queueclose(handle, 100, nullptr);
  FILESYS_waitop(id);
  FILESYS_completeop(id);
}

// A waiter's own operation that blocks (opening a pipe nobody writes to yet)
// keeps the device thread off the queue until it ends: operations run one at
// a time, in order, whoever runs them.
TEST_F(FileTest, NothingRunsBesideAWaitersOwnOperation) {
  // Opening a pipe for reading blocks until some thread opens it for writing, which gives an
  // operation that runs for as long as the test wants.
  ASSERT_EQ(mkfifo("Pipe.Dat", 0600), 0);
  DeviceHold hold;
  hold.holdDevice();
  uint32_t open = FILE_queueopen("Pipe.Dat", FILE_READONLY, 100, nullptr);
  std::atomic<int> openStatus{-9};
  std::thread waiter([&] { openStatus = FILESYS_waitop(open); });
  // Time for the waiter to take the open and block in it while the device thread is still held.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // From here on the device thread is free, and only the running open keeps it from the next
  // operation.
  hold.release();
  std::pair<Record*, int> tag{&record, 1};
  uint32_t later = queueTagged(100, &tag);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(FILESYS_opstatus(open), FILE_STATUS_PENDING) << "the open still runs";
  EXPECT_EQ(FILESYS_opstatus(later), FILE_STATUS_PENDING) << "the later operation waits behind it";
  // Opening the write end lets the blocked open return, and with it the waiter and the operation
  // queued behind.
  int writer = ::open("Pipe.Dat", O_WRONLY);
  waiter.join();
  EXPECT_EQ(openStatus, FILE_STATUS_DONE);
  EXPECT_EQ(FILESYS_waitop(later), FILE_STATUS_DONE);
  EXPECT_EQ(record.order, std::vector<int>{1});
  FILESYS_completeop(later);
  int32_t handle = FILESYS_completeop(open);
  uint32_t id = FILE_queueclose(handle, 100, nullptr);
  FILESYS_waitop(id);
  FILESYS_completeop(id);
  ::close(writer);
}

// Operations nobody waits for and without a callback still run: while the
// device thread lingers after work and after it has gone to sleep.
TEST_F(FileTest, AnOperationNobodyWaitsForRunsOnItsOwn) {
  for (int pause : {0, 20}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    uint32_t id = FILE_queuesync(0, 100, nullptr);
    ASSERT_NE(id, 0u);
    // The status is polled up to a deadline because FILESYS_waitop might run the operation on this
    // thread and hide a device thread that never woke.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (FILESYS_opstatus(id) == FILE_STATUS_PENDING && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(FILESYS_opstatus(id), FILE_STATUS_DONE) << "after a pause of " << pause << " ms";
    FILESYS_completeop(id);
  }
}

TEST_F(FileTest, CancellingAPendingReadCallsBackWithMinusOne) {
  std::vector<uint8_t> data = patternBytes(100);
  int32_t handle;
  // Gives a handle that reads from a block of memory instead of a file on disk.
  ASSERT_EQ(FILE_rawopenmember(data.data(), 100, 0, &handle), 1);
  std::pair<Record*, int> tag{&record, 7};
  uint32_t read = 0;
  struct Pending {
    int32_t handle;
    uint32_t* read;
    std::pair<Record*, int>* tag;
  } pending{handle, &read, &tag};
  // The hold at 100 keeps the read at 120 in the queue, so the cancel surely meets a pending
  // operation and not a running one.
  FILESYS_atomic(
      [](int, void* data) -> void* {
        auto* p = static_cast<Pending*>(data);
        uint8_t* buffer = new uint8_t[100];
        *p->read = FILE_queueread(p->handle, 0, buffer, 100, 120, p->tag);
        FILESYS_callbackop(*p->read, recordCallback);
        EXPECT_EQ(FILESYS_cancelop(*p->read), 1);
        // Freed right after the cancel, while the device is still held: a cancelled pending read
        // must no longer touch its buffer.
        delete[] buffer;
        return nullptr;
      },
      0, 100, &pending);
  EXPECT_EQ(record.calls[read], 1);
  EXPECT_EQ(record.statuses[read], FILE_STATUS_CANCELLED);
  EXPECT_EQ(FILESYS_opstatus(read), FILE_STATUS_CANCELLED);
  // Nothing was moved, so the result is 0 bytes.
  EXPECT_EQ(FILESYS_completeop(read), 0);
  EXPECT_EQ(FILESYS_cancelop(read), 0) << "a completed operation is not cancelled";
}

TEST_F(FileTest, CancellingABusyReadStopsItEarly) {
  // One megabyte, large enough to give the cancel a chance to land while the read runs.
  const std::vector<uint8_t> data = patternBytes(1 << 20);
  std::vector<uint8_t> buffer(1 << 20);
  // A read from memory may finish before the cancel lands; try until it lands.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int32_t handle;
    ASSERT_EQ(FILE_rawopenmember(data.data(), 1 << 20, 0, &handle), 1);
    std::pair<Record*, int> tag{&record, 1};
    uint32_t id = FILE_queueread(handle, 0, buffer.data(), 1 << 20, 100, &tag);
    FILESYS_callbackop(id, recordCallback);
    // Whether the read is still queued or already running, it is cancelled.
    while (FILESYS_opstatus(id) == FILE_STATUS_PENDING && !FILESYS_cancelop(id)) {
    }
    // Three outcomes are possible. A read that was done before the cancel, or was cancelled after
    // all its bytes had moved, leads to another attempt; a cancelled read with fewer bytes ends
    // the test.
    int status = FILESYS_waitop(id);
    int32_t moved = FILESYS_completeop(id);
    FILE_rawclose(handle);
    if (status == FILE_STATUS_DONE) continue;
    EXPECT_EQ(status, FILE_STATUS_CANCELLED);
    EXPECT_EQ(record.calls[id], 1);
    EXPECT_EQ(record.statuses[id], FILE_STATUS_CANCELLED);
    // A cancel that lands after the last piece was moved cannot shorten the read.
    if (moved == 1 << 20) continue;
    EXPECT_LT(moved, 1 << 20);
    return;
  }
  GTEST_SKIP() << "every read was moved whole before its cancel landed";
}

TEST_F(FileTest, ClearingTheBusyFlagShortensARunningRead) {
  const std::vector<uint8_t> data = patternBytes(1 << 20);
  std::vector<uint8_t> buffer(1 << 20);
  // The read is only shortened when the cancel lands while it runs; try until it does.
  for (int attempt = 0; attempt < 100; ++attempt) {
    int32_t handle;
    ASSERT_EQ(FILE_rawopenmember(data.data(), 1 << 20, 0, &handle), 1);
    std::atomic<bool> started{false};
    // Stays -1 until the read returns, so a negative value means that it has not finished.
    std::atomic<int32_t> moved{-1};
    std::thread reader([&] {
      started = true;
      moved = FILE_rawread(handle, buffer.data(), 1 << 20);
    });
    // Spins instead of sleeping, since a sleep could outlast the whole read.
    while (!started) {
    }
    int wasBusy = 0;
    // Ends with whichever comes first: a cancel that found the handle busy, or a byte count that
    // shows the read is over.
    while (moved < 0 && !(wasBusy = FILE_rawcancel(handle))) {
    }
    reader.join();
    FILE_rawclose(handle);
    // The read ended before a cancel met it, so this attempt proves nothing.
    if (!wasBusy) continue;
    EXPECT_LT(moved.load(), 1 << 20);
    return;
  }
  FAIL() << "the cancel never met a running read";
}

TEST_F(FileTest, EdgeCasesOfIdsAndDevices) {
  // Both device numbers are out of range, and id 0 means that nothing was queued.
  EXPECT_EQ(FILE_queuesync(40, 100, nullptr), 0u);
  EXPECT_EQ(FILE_queuesync(-1, 100, nullptr), 0u);
  EXPECT_EQ(FILESYS_opstatus(0), FILE_STATUS_UNKNOWN);
  EXPECT_EQ(FILESYS_waitop(0), FILE_STATUS_UNKNOWN);
  // The low five bits of an id give its device, so 7 << 5 | 5, which is 229, belongs to device 5.
  EXPECT_EQ(FILESYS_opstatus(7 << 5 | 5), FILE_STATUS_UNKNOWN) << "device 5 was never started";
  EXPECT_EQ(FILESYS_completeop(12345), 0);
  EXPECT_NE(errors.reports().find("FILESYS_completeop - OPERATION NOT FOUND IN COMPLETED LIST."), std::string::npos);
  FILESYS_callbackop(32, nullptr);
  EXPECT_NE(errors.reports().find("can not specify a NULL callback"), std::string::npos);
  std::pair<Record*, int> tag{&record, 3};
  uint32_t id = FILE_queuesync(0, 100, &tag);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_opuserdata(id), &tag);
  EXPECT_EQ(FILESYS_opdevice(id), 0);
  // The operation is already done, so the callback must have run by the time this call returns.
  FILESYS_callbackop(id, recordCallback);
  EXPECT_EQ(record.calls[id], 1) << "a callback installed after the finish runs at once";
  FILESYS_completeop(id);
  // A plain path takes the number of its drive, 3 for c, while a path into an archive on the same
  // drive gives 0.
  EXPECT_EQ(FILE_device("c:\\x.dat"), 3);
  EXPECT_EQ(FILE_device("c:\\a.viv|x.dat"), 0);
}

TEST_F(FileTest, AnEmptyPoolRefusesOperations) {
  std::vector<uint32_t> ids;
  FILESYS_atomic(
      [](int, void* data) -> void* {
        auto* list = static_cast<std::vector<uint32_t>*>(data);
        // One more than the pool holds. At 150 under a hold of 100 none of them can finish, so no
        // record comes back while the loop runs.
        for (int i = 0; i < FILE_DEFAULT_OPERATIONS + 1; ++i) list->push_back(FILE_queuesync(0, 150, nullptr));
        return nullptr;
      },
      0, 100, &ids);
  EXPECT_EQ(ids.back(), 0u);
  EXPECT_NE(errors.reports().find("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE."), std::string::npos);
  // The last entry is the refused 0, which names no operation and cannot be waited for.
  ids.pop_back();
  for (uint32_t id : ids) {
    FILESYS_waitop(id);
    FILESYS_completeop(id);
  }
  EXPECT_NE(FILE_queuesync(0, 100, nullptr), 0u) << "completed records return to the pool";
}

TEST_F(FileTest, ArchiveMembersOpenThroughTheirArchive) {
  const auto first = patternBytes(100, 1);
  const auto second = patternBytes(300, 2);
  const auto other = patternBytes(50, 3);
  file("data/one.viv", makeArchive({{"first.dat", first}, {"Sub/Second.DAT", second}}));
  file("data/two.viv", makeArchive({{"first.dat", other}, {"only.dat", other}}));
  int32_t archives[2];
  const char* paths[2] = {"DATA\\ONE.VIV", "data/two.viv"};
  for (int i = 0; i < 2; ++i) {
    uint32_t id = FILE_queueopenbig(paths[i], 0, 100, nullptr);
    ASSERT_EQ(FILESYS_waitop(id), FILE_STATUS_DONE);
    archives[i] = FILESYS_completeop(id);
  }
  // Archive ids count down from -1 in the order of opening.
  EXPECT_EQ(archives[0], -1);
  EXPECT_EQ(archives[1], -2);
  // The text before the bar picks one open archive. With that text empty, or with no bar, the open
  // archives are searched: first.dat is in both and comes from one.viv, which was opened first. An
  // archive that is not open gives nothing, even if the member's name is known elsewhere.
  struct Case {
    const char* path;
    std::vector<uint8_t> expected;  // empty: not found
  } cases[] = {
      {"data\\one.viv|sub/second.dat", second},
      {"|FIRST.DAT", first},
      {"data/two.viv|first.dat", other},
      {"only.dat", other},
      {"data/one.viv|only.dat", {}},
      {"data/three.viv|first.dat", {}},
  };
  for (const Case& c : cases) {
    int32_t handle = FILE_rawopenpath(c.path, FILE_READONLY, true);
    EXPECT_EQ(handle != 0, !c.expected.empty()) << c.path;
    if (!handle) continue;
    EXPECT_TRUE(FILE_ismember(handle));
    std::vector<uint8_t> bytes(1000);
    // Asks for more than any member holds and cuts the buffer to the count returned, so the
    // comparison checks length and content together.
    bytes.resize(static_cast<size_t>(FILE_rawread(handle, bytes.data(), 1000)));
    EXPECT_EQ(bytes, c.expected) << c.path;
    FILE_rawclose(handle);
  }
  int32_t size;
  EXPECT_TRUE(FILE_exists("data/one.viv|first.dat", FILE_READONLY, &size));
  EXPECT_EQ(size, 100);
  uint32_t id = FILE_queueclosebig(archives[0], 100, nullptr);
  FILESYS_waitop(id);
  EXPECT_EQ(FILESYS_completeop(id), 1);
  // The archive is already closed, so no operation is queued.
  EXPECT_EQ(FILE_queueclosebig(archives[0], 100, nullptr), 0u);
  // Only one.viv held this member, so closing that archive makes it unreachable.
  EXPECT_EQ(FILE_rawopenpath("|sub/second.dat", FILE_READONLY, true), 0);
  id = FILE_queueopenbig("data/missing.viv", 0, 100, nullptr);
  EXPECT_EQ(FILESYS_waitop(id), FILE_STATUS_FAILED);
  EXPECT_EQ(FILESYS_completeop(id), 0);
}

TEST_F(FileTest, ShutdownEndsEveryThreadAndCallsEveryCallbackOnce) {
  const auto data = patternBytes(1 << 20);
  file("a.dat", data);
  // Counted once the process has made its first thread (a sanitizer may add one of its own then).
  std::thread([] {}).join();
  int threadsBefore = threadCount();
  // All tags carry the same number, because this test counts callbacks and does not look at their
  // order.
  std::vector<std::pair<Record*, int>> tags(60, {&record, 0});
  std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(1 << 20));
  std::vector<uint32_t> ids;
  int32_t handles[3];
  // The three spellings reach three devices, each with a thread of its own, hence the three extra
  // threads expected below.
  const char* paths[3] = {"a.dat", "C:\\a.dat", "D:a.dat"};
  for (int device = 0; device < 3; ++device) {
    uint32_t open = FILE_queueopen(paths[device], FILE_READONLY, 100, nullptr);
    ASSERT_EQ(FILESYS_waitop(open), FILE_STATUS_DONE);
    handles[device] = FILESYS_completeop(open);
  }
  EXPECT_EQ(threadCount(), threadsBefore + 3);
  for (size_t i = 0; i < tags.size(); ++i) {
    int32_t handle = handles[i % 3];
    // Odd entries are reads of 1 MB and even ones are syncs, so each device gets 10 of both. Reads
    // on one device share a buffer, which is fine since its content is not compared.
    uint32_t id = i % 2 ? FILE_queueread(handle, 0, buffers[i % 3].data(), 1 << 20, 100, &tags[i])
                        : FILE_queuesync(FILE_handledevice(handle), 100, &tags[i]);
    ASSERT_NE(id, 0u);
    FILESYS_callbackop(id, recordCallback);
    ids.push_back(id);
  }
  // Called without waiting for anything, so operations may be done, running or still queued. The
  // callback must run exactly once in each case.
  FILE_shutdown();
  // The threads have returned; the system takes them off its list soon after.
  for (int i = 0; i < 500 && threadCount() != threadsBefore; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(threadCount(), threadsBefore);
  std::lock_guard<std::mutex> hold(record.lock);
  for (uint32_t id : ids) EXPECT_EQ(record.calls[id], 1) << id;
  // After the shutdown old ids are unknown, and new operations are refused with 0.
  EXPECT_EQ(FILESYS_opstatus(ids[0]), FILE_STATUS_UNKNOWN);
  EXPECT_EQ(FILE_queuesync(0, 100, nullptr), 0u);
}

}  // namespace
