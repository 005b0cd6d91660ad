#include "platform/files/file.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "host/files/file.h"
#include "platform/files/asyncfile.h"
#include "platform/files/bigfile.h"
#include "platform/runtime/critical_section.h"
#include "platform/runtime/event.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/memory/heap.h"
#include "platform/runtime/lock_hold.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"

// An operation record, kept on the free list while unused.
struct FileOp {
  ListLink link;
  uint32_t id;  // device | sequence << 5; 0 while free
  uint8_t type;
  uint8_t flags;
  int8_t status;
  uint8_t priority;
  int error;
  int32_t handle;
  void* user;
  FileOpCallback callback;
  int32_t parameter;  // open flags, file offset, size or existence result
  int32_t count;      // bytes asked, then moved; the new length for set end
  int32_t asked;      // bytes asked by a transfer: waiters read it while it runs
  void* buffer;       // buffer, path or archive record
};

namespace {

constexpr uint8_t kOwnsPath = 1;
constexpr uint8_t kCancelled = 2;
constexpr uint8_t kHasCallback = 4;
constexpr uint8_t kCalled = 8;
// Set while the device thread runs the callback: waiters see its effects.
constexpr uint8_t kInCallback = 0x40;

constexpr uint32_t kSequenceMask = 0xFFFFFF;
constexpr int kSequenceShift = 5;
constexpr uint32_t kDeviceMask = 31;
// Open flags of an archive opened whole: read only, mapped.
constexpr uint32_t kArchiveOpenFlags = FILE_READONLY | FILE_MAP;

struct FileDevice {
  std::atomic<bool> running{false};
  bool made = false;  // lists, events and lock exist
  PlatformThread thread{};
  FileOp* current = nullptr;  // set by the device thread or by a waiter running its own operation
  PlatformList pending;
  PlatformList completed;  // shares the pending queue's lock
  PlatformEvent wake;
  // True while the device thread will look at its queue again unsignalled:
  // queueing signals the wake event only while this is false.
  std::atomic<bool> awake{true};
  PlatformCS atomicLock;
  std::atomic<int> priorityLimit{FILE_PRIORITY_NONE};
  uint32_t sequence = 1;
  // The completion signal: a count of finished operations that waiters watch,
  // so that no finish between a waiter's test and its sleep goes unseen. It
  // changes under the lock; waiters read it without the lock while they spin.
  std::mutex completionLock;
  std::condition_variable completionChanged;
  std::atomic<uint64_t> completions{0};
};

struct FileSystem {
  std::atomic<FileDevice*> devices{nullptr};
  FileOp* operations = nullptr;
  void* block = nullptr;
  PlatformList freeOps;
  PlatformList archives;
  PlatformCS archiveIdLock;
  int32_t nextArchiveId = -1;
  std::atomic<bool> stopping{false};
  FileAllocHook allocate = MEM_alloc;
  FileFreeHook release = MEM_free;
};

FileSystem fs;

size_t roundUp(size_t bytes) { return (bytes + 15) & ~size_t{15}; }

int handlesOrDefault(int count) { return count > 0 ? count : FILE_DEFAULT_HANDLES; }
int operationsOrDefault(int count) { return count > 0 ? count : FILE_DEFAULT_OPERATIONS; }

FileDevice* deviceTable() { return fs.devices.load(std::memory_order_acquire); }

FileDevice* deviceOf(uint32_t id) {
  FileDevice* devices = deviceTable();
  return devices ? &devices[id & kDeviceMask] : nullptr;
}

int deviceNumber(const FileDevice* device) { return static_cast<int>(device - deviceTable()); }

ListKey FILESYS_opkey(const ListLink* element, uintptr_t) {
  const FileOp* op = reinterpret_cast<const FileOp*>(element);
  return static_cast<ListKey>(op->priority) << 24 | ((op->id >> kSequenceShift) & kSequenceMask);
}

int hasId(ListLink* element, uintptr_t id) { return reinterpret_cast<FileOp*>(element)->id == id; }

FileOp* findIn(PlatformList* list, uint32_t id) {
  for (ListLink* e = list->first; e; e = e->next)
    if (hasId(e, id)) return reinterpret_cast<FileOp*>(e);
  return nullptr;
}

enum class Where { Unknown, Current, Pending, Completed };

// Where the operation is; the caller holds the device's lock.
Where locate(FileDevice* device, uint32_t id, FileOp** op) {
  *op = nullptr;
  if (id == 0 || !device->made) return Where::Unknown;
  if (device->current && device->current->id == id) {
    *op = device->current;
    return Where::Current;
  }
  if ((*op = findIn(&device->pending, id))) return Where::Pending;
  if ((*op = findIn(&device->completed, id))) return Where::Completed;
  return Where::Unknown;
}

int reportedStatus(const FileOp* op) { return (op->flags & kCancelled) ? FILE_STATUS_CANCELLED : op->status; }

// A waiter on a short operation watches the completion counter for a moment
// before it sleeps: a queued read of a few pages of a cached file finishes
// within microseconds, less than a thread wake-up takes. An operation is
// short when twice its expected time (a transfer moves some 25 KB a
// microsecond from the page cache) stays within 25 microseconds; its waiter
// watches 40, the device thread's own wake-up included. Longer operations
// are not watched.
// The watch ends early when its thread was held off the processor. Longer
// watches, and a device thread watching for its next operation, were tried:
// on a machine with more threads than cores they made every round trip
// slower, taking turns from the very thread they waited for.
// Twice the expected time of the longest operation that is watched.
constexpr std::chrono::microseconds kShortOperation{25};
// What a short operation's waiter watches: the operation's time and the
// device thread's own wake-up.
constexpr std::chrono::microseconds kShortWatch{40};
constexpr std::chrono::microseconds kOperationSetUp{5};
constexpr int32_t kCachedBytesPerMicrosecond = 25000;
constexpr std::chrono::microseconds kHeldOff{10};

// The watch for a waiter on an operation; 0 when it should sleep at once.
std::chrono::microseconds waiterWatch(const FileOp* op) {
  int32_t bytes = op->type == FILEOP_READ || op->type == FILEOP_WRITE ? op->asked : 0;
  std::chrono::microseconds expected = kOperationSetUp + std::chrono::microseconds(bytes / kCachedBytesPerMicrosecond);
  return 2 * expected > kShortOperation ? std::chrono::microseconds{0} : kShortWatch;
}

// True when the counter moves past seen within the watch.
bool watchFor(const std::atomic<uint64_t>& counter, uint64_t seen, std::chrono::microseconds watch) {
  auto start = std::chrono::steady_clock::now();
  auto last = start;
  while (watch.count() > 0) {
    for (int i = 0; i < 64; ++i) {
      if (counter.load(std::memory_order_acquire) != seen) return true;
      __builtin_ia32_pause();
    }
    auto now = std::chrono::steady_clock::now();
    if (now - start >= watch || now - last >= kHeldOff) break;
    last = now;
  }
  return counter.load(std::memory_order_acquire) != seen;
}

void signalCompletion(FileDevice* device) {
  {
    std::lock_guard<std::mutex> lock(device->completionLock);
    device->completions.fetch_add(1, std::memory_order_release);
  }
  device->completionChanged.notify_all();
}

uint64_t completionCount(FileDevice* device) { return device->completions.load(std::memory_order_acquire); }

// Waits until an operation finishes after seen, watching first for the given
// time; with a limit, at most that long.
void waitForCompletionAfter(FileDevice* device, uint64_t seen, std::chrono::microseconds watch,
                            const std::chrono::milliseconds* limit = nullptr) {
  if (watchFor(device->completions, seen, watch)) return;
  std::unique_lock<std::mutex> lock(device->completionLock);
  auto moved = [&] { return device->completions.load(std::memory_order_relaxed) != seen; };
  if (limit)
    device->completionChanged.wait_for(lock, *limit, moved);
  else
    device->completionChanged.wait(lock, moved);
}

void releaseOp(FileOp* op) {
  if ((op->flags & kOwnsPath) && op->buffer) fs.release(op->buffer);
  op->flags = 0;
  op->buffer = nullptr;
  op->id = 0;
  LIST_pushback(&fs.freeOps, &op->link);
}

// A finished operation and the callback it is owed.
struct Finished {
  FileOpCallback callback;
  uint32_t id;
  int status;
  void* user;
};

// Moves a finished operation to the completed list, under the device's lock
// that the caller holds, and marks its callback as called when one is owed.
Finished moveToCompleted(FileDevice* device, FileOp* op, bool wasCurrent) {
  if (!wasCurrent) LIST_removeunlocked(&device->pending, &op->link);
  LIST_pushfront(&device->completed, &op->link);
  if (wasCurrent) device->current = nullptr;
  Finished finished{nullptr, op->id, reportedStatus(op), op->user};
  if ((op->flags & kHasCallback) && !(op->flags & kCalled)) {
    op->flags |= kCalled | kInCallback;
    finished.callback = op->callback;
  }
  return finished;
}

// Calls the owed callback outside the lock, then tells the waiters.
void announce(FileDevice* device, const Finished& finished) {
  if (finished.callback) {
    finished.callback(finished.id, finished.status, finished.user);
    // The callback may have completed and recycled the operation (and another
    // device may have taken it since): look it up by id, never through op.
    LIST_lock(&device->pending);
    if (FileOp* still = findIn(&device->completed, finished.id)) still->flags &= static_cast<uint8_t>(~kInCallback);
    LIST_unlock(&device->pending);
  }
  signalCompletion(device);
}

// A finished operation goes to the completed list; its callback, when one is
// installed, is called once, outside the lock. True when operations remain
// queued behind it.
bool completeOnDevice(FileDevice* device, FileOp* op, bool wasCurrent) {
  LIST_lock(&device->pending);
  Finished finished = moveToCompleted(device, op, wasCurrent);
  bool more = device->pending.first != nullptr;
  LIST_unlock(&device->pending);
  announce(device, finished);
  return more;
}

// Makes the device thread look at its queue now, lingering or asleep.
void wakeDevice(FileDevice* device) { EVENT_set(&device->wake); }

// The member of an open archive that the path names, as a member handle.
int32_t openArchiveMember(const char* path) {
  const char* bar = std::strchr(path, '|');
  std::string archivePart = bar ? std::string(path, static_cast<size_t>(bar - path)) : std::string();
  const char* member = bar ? bar + 1 : path;
  int32_t handle = 0;
  LIST_lock(&fs.archives);
  for (ListLink* e = fs.archives.first; e && !handle; e = e->next) {
    FileArchive* archive = reinterpret_cast<FileArchive*>(e);
    if (!archivePart.empty() && !FILE_samepath(archive->path, archivePart.c_str())) continue;
    uint32_t flags;
    int32_t archiveSize;
    uint32_t offset;
    uint32_t size;
    if (!FILE_rawinfo(archive->handle, &flags, &archiveSize)) continue;
    bool found = BIGF_find(archive->directory, static_cast<size_t>(archiveSize), member, 0, &offset, &size);
    // A member whose bytes do not lie inside the archive cannot be read.
    if (found && offset <= static_cast<uint32_t>(archiveSize) && size <= static_cast<uint32_t>(archiveSize) - offset)
      FILE_rawopenmember(archive->directory + offset, static_cast<int32_t>(size), archive->device, &handle);
    else if (found)
      PRINT_print(PRINT_FILE, "FILE_rawopenpath - member %s lies outside archive %s\n", member, archive->path);
    // A named archive is the only one searched.
    if (!archivePart.empty()) break;
  }
  LIST_unlock(&fs.archives);
  return handle;
}

void perform(FileOp* op) {
  int32_t handle = op->handle;
  switch (op->type) {
    case FILEOP_OPEN:
      op->handle = FILE_rawopenpath(static_cast<const char*>(op->buffer), static_cast<uint32_t>(op->parameter),
                                    op->parameter & FILE_READONLY);
      op->status = op->handle ? FILE_STATUS_DONE : FILE_STATUS_FAILED;
      break;
    case FILEOP_CLOSE:
    case FILEOP_SYNC:
      op->status = FILE_STATUS_DONE;
      break;
    case FILEOP_READ:
    case FILEOP_WRITE: {
      bool seeked = FILE_rawseek(handle, op->parameter);
      if (seeked)
        op->count = op->type == FILEOP_READ ? FILE_rawread(handle, op->buffer, op->count)
                                            : FILE_rawwrite(handle, op->buffer, op->count);
      else
        op->count = 0;
      op->status = (seeked && FILE_lasterror() == 0) ? FILE_STATUS_DONE : FILE_STATUS_FAILED;
      break;
    }
    case FILEOP_SIZE: {
      uint32_t flags;
      int32_t size = 0;
      bool known = FILE_rawinfo(handle, &flags, &size);
      op->parameter = known ? size : 0;
      op->status = known ? FILE_STATUS_DONE : FILE_STATUS_FAILED;
      break;
    }
    case FILEOP_SETEND:
      op->status = FILE_rawsetend(handle, op->count) ? FILE_STATUS_DONE : FILE_STATUS_FAILED;
      break;
    case FILEOP_EXISTS: {
      int32_t found = FILE_rawopenpath(static_cast<const char*>(op->buffer), FILE_READONLY, true);
      if (found) FILE_rawclose(found);
      op->parameter = found ? 1 : 0;
      op->status = FILE_STATUS_DONE;
      break;
    }
    case FILEOP_DELETE:
      op->status = FILE_delete(static_cast<const char*>(op->buffer)) ? FILE_STATUS_DONE : FILE_STATUS_FAILED;
      break;
    case FILEOP_OPENBIG: {
      FileArchive* archive = static_cast<FileArchive*>(op->buffer);
      op->handle = FILE_rawopenpath(archive->path, kArchiveOpenFlags, true);
      archive->handle = op->handle;
      archive->directory = static_cast<const uint8_t*>(FILE_rawview(op->handle));
      op->status = archive->directory ? FILE_STATUS_DONE : FILE_STATUS_FAILED;
      break;
    }
    case FILEOP_CLOSEBIG:
      if (!LIST_remove(&fs.archives, static_cast<ListLink*>(op->buffer))) op->buffer = nullptr;
      op->status = FILE_STATUS_DONE;
      break;
    default:
      PRINT_error("FILE_devicethread - UNKNOWN TYPE OF OPERATION %d.\n", op->type);
      op->status = FILE_STATUS_FAILED;
      return;
  }
  if (op->status == FILE_STATUS_FAILED) op->error = FILE_lasterror();
}

// Takes a pending operation off the queue as the one being performed; the
// caller holds the device's lock.
void makeCurrent(FileDevice* device, FileOp* op) {
  LIST_removeunlocked(&device->pending, &op->link);
  device->current = op;
}

// True when the waiter may perform its operation itself, under the device's
// lock that the caller holds: the device is idle and the operation is the one
// its thread would take next, so the order is the same; the thread's wake-up
// (tens of microseconds, more than a cached read of a megabyte) is saved.
// Operations with a callback stay with the device thread, and the main thread
// takes only short ones, so that its periodic tasks keep running.
bool mayRunOnWaiter(const FileDevice* device, const FileOp* op, bool mainThread) {
  return !device->current && device->pending.first == &op->link && !(op->flags & (kCancelled | kHasCallback)) &&
         op->priority <= device->priorityLimit.load() && !fs.stopping &&
         (!mainThread || waiterWatch(op).count() > 0);
}

// Performs a pending operation on the waiter's thread as the device thread
// would; the caller holds the device's lock, which this releases. The device
// thread takes nothing while it runs, and is woken for what queued meanwhile.
void runOnWaiter(FileDevice* device, FileOp* op) {
  makeCurrent(device, op);
  LIST_unlock(&device->pending);
  perform(op);
  if (completeOnDevice(device, op, true)) wakeDevice(device);
}

// The first pending operation the priority limit lets run, made current, or
// none while a waiter runs one; cancelled tells whether it was cancelled
// before it began.
FileOp* takeNext(FileDevice* device, bool* cancelled) {
  LIST_lock(&device->pending);
  FileOp* op = device->current ? nullptr : reinterpret_cast<FileOp*>(device->pending.first);
  if (op && op->priority > device->priorityLimit.load()) op = nullptr;
  if (op) makeCurrent(device, op);
  *cancelled = op && (op->flags & kCancelled);
  LIST_unlock(&device->pending);
  return op;
}

// What is still queued when the file system stops is cancelled, so that every
// callback is called once.
void cancelPending(FileDevice* device) {
  for (;;) {
    LIST_lock(&device->pending);
    FileOp* op = reinterpret_cast<FileOp*>(device->pending.first);
    if (op) {
      op->flags |= kCancelled;
      if (op->type == FILEOP_READ || op->type == FILEOP_WRITE) op->count = 0;
    }
    LIST_unlock(&device->pending);
    if (!op) return;
    completeOnDevice(device, op, false);
  }
}

// After its last operation the device thread lingers, looking at its queue
// every nap, before it sleeps until signalled: operations queued in a burst
// then cost no thread wake-up each (a few microseconds, and a thread that
// races the waiter running its own operation).
constexpr std::chrono::microseconds kLinger{2000};
constexpr std::chrono::microseconds kNap{100};

void FILE_devicethread(void* argument) {
  FileDevice* device = static_cast<FileDevice*>(argument);
  int number = deviceNumber(device);
  device->running = true;
  signalCompletion(device);
  PRINT_print(PRINT_FILE, "FILE_devicethread - device %d running\n", number);
  auto lastWork = std::chrono::steady_clock::now();
  while (!fs.stopping) {
    bool cancelled;
    FileOp* op = takeNext(device, &cancelled);
    if (op) {
      device->awake.store(true, std::memory_order_relaxed);
      if (!cancelled) perform(op);
      completeOnDevice(device, op, true);
      lastWork = std::chrono::steady_clock::now();
    } else if (!device->awake.load()) {
      // Nothing was queued after the flag fell, or it was signalled.
      EVENT_wait(&device->wake);
      device->awake.store(true);
      lastWork = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastWork < kLinger) {
      EVENT_waitfor(&device->wake, kNap);
    } else {
      // The queue is looked at once more after the flag falls: what was
      // queued before it fell went unsignalled.
      device->awake.store(false);
    }
  }
  cancelPending(device);
  PRINT_print(PRINT_FILE, "FILE_devicethread - device %d stopped\n", number);
  device->running = false;
  signalCompletion(device);
}

void makeDevice(FileDevice* device) {
  device->current = nullptr;
  LIST_init(&device->pending, FILESYS_opkey, 0);
  LIST_initshared(&device->completed, nullptr, 0, &device->pending);
  EVENT_create(&device->wake);
  CS_init(&device->atomicLock);
  device->sequence = 1;
  device->priorityLimit = FILE_PRIORITY_NONE;
  device->made = true;
}

void unmakeDevice(FileDevice* device) {
  if (!device->made) return;
  EVENT_close(&device->wake);
  LIST_destroy(&device->completed);
  LIST_destroy(&device->pending);
  CS_delete(&device->atomicLock);
  device->made = false;
}

// Stops the devices, closes the archives and frees the file system.
void stopFileSystem() {
  FileDevice* devices = deviceTable();
  if (!devices) return;
  fs.stopping = true;
  for (int n = 0; n < FILE_DEVICES; ++n) {
    FileDevice* device = &devices[n];
    if (!device->made) continue;
    // A transfer in progress ends after its current piece.
    LIST_lock(&device->pending);
    if (device->current && device->current->type == FILEOP_READ) FILE_rawcancel(device->current->handle);
    LIST_unlock(&device->pending);
    wakeDevice(device);
  }
  for (int n = 0; n < FILE_DEVICES; ++n) {
    FileDevice* device = &devices[n];
    if (device->thread.handle) {
      THREAD_wait(&device->thread, 0);
      THREAD_close(&device->thread);
    }
    unmakeDevice(device);
  }
  // Only now that no worker reads from them can the archives be unmapped.
  while (ListLink* e = LIST_popfront(&fs.archives)) {
    FileArchive* archive = reinterpret_cast<FileArchive*>(e);
    FILE_rawclose(archive->handle);
    fs.release(archive);
  }
  FILE_rawshutdown();
  LIST_destroy(&fs.freeOps);
  LIST_destroy(&fs.archives);
  fs.devices.store(nullptr, std::memory_order_release);
  for (int n = 0; n < FILE_DEVICES; ++n) devices[n].~FileDevice();
  fs.release(fs.block);
  fs.block = nullptr;
  fs.operations = nullptr;
  CS_delete(&fs.archiveIdLock);
  PRINT_print(PRINT_FILE, "FILE_shutdown - file system stopped\n");
}

void FILESYS_exithandler() { stopFileSystem(); }

// A copy of the path in a block the operation owns.
bool copyPath(FileOp* op, const char* path) {
  size_t length = std::strlen(path) + 1;
  void* copy = length <= INT32_MAX ? fs.allocate("FILE_queue path", static_cast<int32_t>(length), FILE_ALLOC_HIGH)
                                   : nullptr;
  if (!copy) return false;
  std::memcpy(copy, path, length);
  op->buffer = copy;
  op->flags |= kOwnsPath;
  return true;
}

uint32_t queuePath(int type, const char* path, int32_t parameter, int priority, void* user) {
  if (!path) return 0;
  FileOp* op = FILE_allocateop(type, priority, user, FILE_device(path));
  if (!op) return 0;
  op->parameter = parameter;
  if (!copyPath(op, path)) {
    PRINT_error("FILE_queueop - unable to copy path %s\n", path);
    releaseOp(op);
    return 0;
  }
  return FILE_queueop(op);
}

uint32_t queueOnHandle(int type, int32_t handle, int32_t parameter, void* buffer, int32_t count, int priority,
                       void* user) {
  FileOp* op = FILE_allocateop(type, priority, user, FILE_handledevice(handle));
  if (!op) return 0;
  op->handle = handle;
  op->parameter = parameter;
  op->buffer = buffer;
  op->count = count;
  op->asked = count;
  return FILE_queueop(op);
}

}  // namespace

void* FILESYS_alloc(const char* tag, int32_t size, uint32_t flags) { return fs.allocate(tag, size, flags); }

bool FILESYS_free(void* block) { return fs.release(block); }

void FILESYS_sethooks(FileAllocHook allocate, FileFreeHook release) {
  fs.allocate = allocate ? allocate : MEM_alloc;
  fs.release = release ? release : MEM_free;
}

size_t FILESYS_memsize(int handles, int operations) {
  return roundUp(sizeof(FileDevice) * FILE_DEVICES) + roundUp(sizeof(FileOp) * static_cast<size_t>(operationsOrDefault(operations))) +
         FILE_rawtablesize(handlesOrDefault(handles));
}

bool FILESYS_init(int handles, int ignored, int operations) {
  if (deviceTable()) return true;
  size_t size = FILESYS_memsize(handles, operations);
  void* block = size <= INT32_MAX ? fs.allocate("File System", static_cast<int32_t>(size), FILE_ALLOC_HIGH) : nullptr;
  if (!block) {
    PRINT_error("FILESYS_init - unable to reserve %zu bytes\n", size);
    return false;
  }
  return FILESYS_start(handles, ignored, operations, block);
}

bool FILESYS_start(int handles, int, int operations, void* block) {
  PRINT_init();
  handles = handlesOrDefault(handles);
  operations = operationsOrDefault(operations);
  fs.stopping = false;
  fs.block = block;
  LIST_init(&fs.freeOps, nullptr, 0);
  LIST_init(&fs.archives, nullptr, 0);
  uint8_t* bytes = static_cast<uint8_t*>(block);
  FileDevice* devices = reinterpret_cast<FileDevice*>(bytes);
  for (int n = 0; n < FILE_DEVICES; ++n) new (&devices[n]) FileDevice;
  bytes += roundUp(sizeof(FileDevice) * FILE_DEVICES);
  fs.operations = reinterpret_cast<FileOp*>(bytes);
  for (int i = 0; i < operations; ++i) {
    FileOp* op = new (&fs.operations[i]) FileOp{};
    LIST_pushback(&fs.freeOps, &op->link);
  }
  bytes += roundUp(sizeof(FileOp) * static_cast<size_t>(operations));
  CS_init(&fs.archiveIdLock);
  fs.nextArchiveId = -1;
  FILE_rawinit(handles, bytes);
  fs.devices.store(devices, std::memory_order_release);
  addexithandler(FILESYS_exithandler);
  PRINT_print(PRINT_FILE, "FILESYS_start - %d handles, %d operations\n", handles, operations);
  return true;
}

void FILE_shutdown() {
  ASYNCFILE_shutdown();
  stopFileSystem();
}

bool FILE_startdevice(int number) {
  FileDevice* devices = deviceTable();
  if (!devices || number < 0 || number >= FILE_DEVICES) return false;
  FileDevice* device = &devices[number];
  if (device->running) return true;
  LIST_lock(&fs.freeOps);
  bool started = device->running;
  if (!started && !fs.stopping && !device->made) {
    makeDevice(device);
    uint64_t seen = completionCount(device);
    if (THREAD_startdevice(&device->thread, FILE_devicethread, device, 0, 0, THREAD_ABOVE_NORMAL)) {
      waitForCompletionAfter(device, seen, std::chrono::microseconds{0});
      started = true;
    } else {
      PRINT_error("FILE_startdevice - FAILED TO START THREAD FOR FILE SYSTEM DEVICE.\n");
      unmakeDevice(device);
    }
  }
  LIST_unlock(&fs.freeOps);
  return started;
}

FileOp* FILE_allocateop(int type, int priority, void* user, int number) {
  FileDevice* devices = deviceTable();
  if (!devices || number < 0 || number >= FILE_DEVICES) {
    PRINT_error("FILE_queueop - ATTEMPT TO QUEUE FILEOP ON NON-EXISTANT DEVICE.\n");
    return nullptr;
  }
  if (fs.stopping) {
    PRINT_print(PRINT_FILE, "FILE_allocateop - the file system is stopping\n");
    return nullptr;
  }
  FileOp* op = reinterpret_cast<FileOp*>(LIST_popfront(&fs.freeOps));
  if (!op) {
    PRINT_error("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n");
    return nullptr;
  }
  FileDevice* device = &devices[number];
  if (!FILE_startdevice(number)) {
    LIST_pushfront(&fs.freeOps, &op->link);
    return nullptr;
  }
  op->flags = 0;
  op->status = 0;
  op->error = 0;
  op->handle = 0;
  op->callback = nullptr;
  op->parameter = 0;
  op->count = 0;
  op->asked = 0;
  op->buffer = nullptr;
  op->type = static_cast<uint8_t>(type);
  op->priority = static_cast<uint8_t>(priority);
  op->user = user;
  LIST_lock(&device->pending);
  op->id = static_cast<uint32_t>(number) | device->sequence << kSequenceShift;
  device->sequence = (device->sequence + 1) & kSequenceMask;
  if (device->sequence == 0) device->sequence = 1;
  LIST_unlock(&device->pending);
  return op;
}

uint32_t FILE_queueop(FileOp* op) {
  FileDevice* device = op ? deviceOf(op->id) : nullptr;
  if (!device) {
    PRINT_error("FILE_queueop - ATTEMPT TO QUEUE FILEOP ON NON-EXISTANT DEVICE.\n");
    return 0;
  }
  uint32_t id = op->id;
  LIST_insertsorted(&device->pending, &op->link);
  if (!device->awake.load()) wakeDevice(device);
  return id;
}

uint32_t FILE_queueopen(const char* path, uint32_t openFlags, int priority, void* user) {
  return queuePath(FILEOP_OPEN, path, static_cast<int32_t>(openFlags), priority, user);
}

uint32_t FILE_queueclose(int32_t handle, int priority, void* user) {
  return queueOnHandle(FILEOP_CLOSE, handle, 0, nullptr, 0, priority, user);
}

uint32_t FILE_queueread(int32_t handle, int32_t offset, void* buffer, int32_t count, int priority, void* user) {
  return queueOnHandle(FILEOP_READ, handle, offset, buffer, count, priority, user);
}

uint32_t FILE_queuewrite(int32_t handle, int32_t offset, const void* buffer, int32_t count, int priority,
                         void* user) {
  return queueOnHandle(FILEOP_WRITE, handle, offset, const_cast<void*>(buffer), count, priority, user);
}

uint32_t FILE_queuesize(int32_t handle, int priority, void* user) {
  return queueOnHandle(FILEOP_SIZE, handle, 0, nullptr, 0, priority, user);
}

uint32_t FILE_queuesetend(int32_t handle, int32_t length, int priority, void* user) {
  return queueOnHandle(FILEOP_SETEND, handle, 0, nullptr, length, priority, user);
}

uint32_t FILE_queueexists(const char* path, int priority, void* user) {
  return queuePath(FILEOP_EXISTS, path, 0, priority, user);
}

uint32_t FILE_queuedelete(const char* path, int priority, void* user) {
  return queuePath(FILEOP_DELETE, path, 0, priority, user);
}

uint32_t FILE_queuesync(int device, int priority, void* user) {
  if (device < 0 || device >= FILE_DEVICES) return 0;
  FileOp* op = FILE_allocateop(FILEOP_SYNC, priority, user, device);
  return op ? FILE_queueop(op) : 0;
}

uint32_t FILE_queueopenbig(const char* path, uint32_t allocationFlags, int priority, void* user) {
  if (!path || !deviceTable()) return 0;
  if (std::strlen(path) >= FILE_ARCHIVE_PATH) {
    PRINT_error("FILE_queueopenbig - path too long: %s\n", path);
    return 0;
  }
  FileArchive* archive =
      static_cast<FileArchive*>(fs.allocate("bigfile", static_cast<int32_t>(sizeof(FileArchive)), allocationFlags));
  if (!archive) return 0;
  std::memset(archive, 0, sizeof(*archive));
  std::snprintf(archive->path, sizeof(archive->path), "%s", path);
  archive->device = FILE_device(path);
  CS_enter(&fs.archiveIdLock);
  archive->id = fs.nextArchiveId--;
  if (fs.nextArchiveId == 0) fs.nextArchiveId = -1;
  CS_leave(&fs.archiveIdLock);
  FileOp* op = FILE_allocateop(FILEOP_OPENBIG, priority, user, archive->device);
  if (!op) {
    fs.release(archive);
    return 0;
  }
  op->buffer = archive;
  op->parameter = static_cast<int32_t>(kArchiveOpenFlags);
  return FILE_queueop(op);
}

uint32_t FILE_queueclosebig(int32_t archiveId, int priority, void* user) {
  if (!deviceTable()) return 0;
  FileArchive* archive = nullptr;
  LIST_lock(&fs.archives);
  for (ListLink* e = fs.archives.first; e && !archive; e = e->next)
    if (reinterpret_cast<FileArchive*>(e)->id == archiveId) archive = reinterpret_cast<FileArchive*>(e);
  int device = archive ? FILE_handledevice(archive->handle) : 0;
  LIST_unlock(&fs.archives);
  if (!archive) return 0;
  FileOp* op = FILE_allocateop(FILEOP_CLOSEBIG, priority, user, device);
  if (!op) return 0;
  op->buffer = archive;
  return FILE_queueop(op);
}

uint32_t FILE_queuecustom(uint32_t id, int priority) {
  FileDevice* device = deviceOf(id);
  if (!device || !device->made) return 0;
  LIST_lock(&device->pending);
  FileOp* op = nullptr;
  bool pending = locate(device, id, &op) == Where::Pending;
  if (pending) {
    LIST_removeunlocked(&device->pending, &op->link);
    op->priority = static_cast<uint8_t>(priority);
    LIST_insertsorted(&device->pending, &op->link);
  }
  LIST_unlock(&device->pending);
  if (!pending) return 0;
  wakeDevice(device);
  return id;
}

int FILESYS_opstatus(uint32_t id) {
  FileDevice* device = deviceOf(id);
  if (!device || !device->running || id == 0) return FILE_STATUS_UNKNOWN;
  LIST_lock(&device->pending);
  FileOp* op;
  Where where = locate(device, id, &op);
  int status = where == Where::Completed ? reportedStatus(op)
               : where == Where::Unknown ? FILE_STATUS_UNKNOWN
                                         : FILE_STATUS_PENDING;
  LIST_unlock(&device->pending);
  return status;
}

int FILESYS_waitop(uint32_t id) {
  FileDevice* device = deviceOf(id);
  if (id == 0 || !device || !device->running) return FILE_STATUS_UNKNOWN;
  bool mainThread = THREAD_iscurrent(nullptr);
  for (;;) {
    uint64_t seen = completionCount(device);
    LIST_lock(&device->pending);
    FileOp* op;
    Where where = locate(device, id, &op);
    if (where == Where::Pending && mayRunOnWaiter(device, op, mainThread)) {
      runOnWaiter(device, op);
      continue;
    }
    bool callbackRunning = where == Where::Completed && (op->flags & kInCallback);
    std::chrono::microseconds watch = where == Where::Unknown ? std::chrono::microseconds{0} : waiterWatch(op);
    LIST_unlock(&device->pending);
    // The device thread runs what the waiter may not, at once.
    if (where == Where::Pending) wakeDevice(device);
    if (where != Where::Current && where != Where::Pending && !callbackRunning) break;
    if (mainThread) {
      // The periodic tasks run at least every millisecond; the wait between
      // them ends as soon as an operation of the device finishes.
      SYNCTASK_run(0);
      constexpr std::chrono::milliseconds kTaskPeriod{1};
      waitForCompletionAfter(device, seen, watch, &kTaskPeriod);
    } else {
      waitForCompletionAfter(device, seen, watch);
    }
  }
  return FILESYS_opstatus(id);
}

int32_t FILESYS_completeop(uint32_t id) {
  FileDevice* device = deviceOf(id);
  FileOp* op = nullptr;
  if (device && device->made && id != 0) {
    LIST_lock(&device->pending);
    op = findIn(&device->completed, id);
    if (op) LIST_removeunlocked(&device->completed, &op->link);
    LIST_unlock(&device->pending);
  }
  if (!op) {
    PRINT_error("FILESYS_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n");
    return 0;
  }
  bool cancelled = op->flags & kCancelled;
  bool done = op->status == FILE_STATUS_DONE;
  int32_t result = 0;
  switch (op->type) {
    case FILEOP_OPEN:
      if (cancelled && op->handle) FILE_rawclose(op->handle);
      result = cancelled ? 0 : op->handle;
      break;
    case FILEOP_CLOSE: result = FILE_rawclose(op->handle); break;
    case FILEOP_READ:
    case FILEOP_WRITE: result = op->count; break;
    case FILEOP_SIZE:
    case FILEOP_EXISTS: result = op->parameter; break;
    case FILEOP_SETEND:
    case FILEOP_DELETE: result = done ? 1 : 0; break;
    case FILEOP_OPENBIG: {
      FileArchive* archive = static_cast<FileArchive*>(op->buffer);
      if (done && !cancelled) {
        LIST_pushback(&fs.archives, &archive->link);
        result = archive->id;
      } else {
        if (op->handle) FILE_rawclose(op->handle);
        fs.release(archive);
      }
      break;
    }
    case FILEOP_CLOSEBIG:
      if (FileArchive* archive = static_cast<FileArchive*>(op->buffer)) {
        FILE_rawclose(archive->handle);
        fs.release(archive);
        result = 1;
      }
      break;
    default: break;
  }
  releaseOp(op);
  return result;
}

void FILESYS_callbackop(uint32_t id, FileOpCallback callback) {
  if (!callback) {
    PRINT_error("FILESYS_callbackop - can not specify a NULL callback.\n");
    return;
  }
  FileDevice* device = deviceOf(id);
  if (!device || !device->running) {
    PRINT_error("FILESYS_callbackop - UNKNOWN FILEOP.\n");
    return;
  }
  LIST_lock(&device->pending);
  FileOp* op;
  Where where = locate(device, id, &op);
  bool callNow = false;
  int status = 0;
  void* user = nullptr;
  if (where == Where::Current || where == Where::Pending) {
    op->flags |= kHasCallback;
    op->callback = callback;
  } else if (where == Where::Completed) {
    op->flags |= kHasCallback | kCalled;
    op->callback = callback;
    callNow = true;
    status = reportedStatus(op);
    user = op->user;
  }
  LIST_unlock(&device->pending);
  // An operation with a callback is the device thread's to run, at once.
  if (where == Where::Pending) wakeDevice(device);
  if (where == Where::Unknown) PRINT_error("FILESYS_callbackop - UNKNOWN FILEOP.\n");
  // Called outside the lock: a callback that queues the next operation takes
  // the free list's lock, which is never taken inside a device's lock.
  if (callNow) callback(id, status, user);
}

int FILESYS_cancelop(uint32_t id) {
  FileDevice* device = deviceOf(id);
  if (!device || !device->made) return 0;
  LIST_lock(&device->pending);
  FileOp* op;
  Where where = locate(device, id, &op);
  bool cancellable = (where == Where::Current || where == Where::Pending) &&
                     op->type != FILEOP_CLOSE && op->type != FILEOP_SETEND && op->type != FILEOP_DELETE &&
                     op->type != FILEOP_CLOSEBIG;
  // A pending operation moves to the completed list before the lock is let
  // go: once free, the device thread could take it and complete it too.
  bool moved = cancellable && where == Where::Pending;
  Finished finished{};
  if (cancellable) {
    op->flags |= kCancelled;
    if (where == Where::Current && (op->type == FILEOP_READ || op->type == FILEOP_WRITE))
      FILE_rawcancel(op->handle);
    if (moved && (op->type == FILEOP_READ || op->type == FILEOP_WRITE)) op->count = 0;
    if (moved) finished = moveToCompleted(device, op, false);
  }
  LIST_unlock(&device->pending);
  if (moved) announce(device, finished);
  return cancellable ? 1 : 0;
}

namespace {

template <typename T, typename Field>
T opField(uint32_t id, Field field) {
  FileDevice* device = deviceOf(id);
  if (!device || !device->made) return T{};
  LIST_lock(&device->pending);
  FileOp* op;
  T value = locate(device, id, &op) == Where::Unknown ? T{} : field(op);
  LIST_unlock(&device->pending);
  return value;
}

}  // namespace

int FILESYS_operror(uint32_t id) {
  FileDevice* device = deviceOf(id);
  if (!device || !device->made) return 0;
  LIST_lock(&device->pending);
  FileOp* op;
  // The error is known once the operation has finished.
  int error = locate(device, id, &op) == Where::Completed ? op->error : 0;
  LIST_unlock(&device->pending);
  return error;
}

void* FILESYS_opuserdata(uint32_t id) {
  return opField<void*>(id, [](const FileOp* op) { return op->user; });
}

int FILESYS_opdevice(uint32_t id) {
  return opField<int>(id, [](const FileOp* op) { return static_cast<int>(op->id & kDeviceMask); });
}

bool FILESYS_isrunning() { return deviceTable() != nullptr; }

void* FILESYS_atomic(FileAtomicWorker worker, int number, int priority, void* userData) {
  FileDevice* devices = deviceTable();
  if (!devices) {
    PRINT_error("FILESYS_atomic - FILE SYSTEM NOT INITIALIZED, CALL FILESYS_init().\n");
    return nullptr;
  }
  if (number < 0 || number >= FILE_DEVICES) {
    PRINT_error("FILESYS_atomic - CALLED WITH ILLEGAL FILE DEVICE (%d).\n", number);
    return nullptr;
  }
  if (!FILE_startdevice(number)) return nullptr;
  FileDevice* device = &devices[number];
  CSHold hold(&device->atomicLock);
  int limit = device->priorityLimit;
  if (limit < priority) {
    PRINT_error("FILESYS_atomic - CALLED AT PRIORITY (%d) LOWER THAN CURRENT DEVICE PRIORITY (%d).\n", priority,
                limit);
    return nullptr;
  }
  device->priorityLimit = priority;
  void* result = worker(priority, userData);
  device->priorityLimit = limit;
  wakeDevice(device);
  return result;
}

int32_t FILE_rawopenpath(const char* path, uint32_t openFlags, bool searchArchives) {
  int32_t handle = 0;
  if (!std::strchr(path, '|')) FILE_rawopen(path, openFlags, &handle);
  if (!handle && searchArchives && deviceTable()) {
    int error = FILE_lasterror();
    handle = openArchiveMember(path);
    host::setLastFileError(handle ? host::FILE_ERROR_NONE : (error ? error : host::FILE_ERROR_NOT_FOUND));
  }
  return handle;
}
