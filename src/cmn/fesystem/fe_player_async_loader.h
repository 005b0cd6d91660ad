#pragma once
// Load slots of the front end's 3D player: each slot holds at most one
// background load, polled from the main thread. A slot is empty, loading,
// ready (the load's state is 5) or failed (state 6, never ready). Starting a
// load in a slot or releasing it cancels what the slot held.

#include <cstdint>

// The loads behind the slots: the platform's asynchronous loader by default;
// tests install their own to finish or fail loads when they choose.
class FEPlayerLoadSource {
 public:
  static constexpr int kLoaded = 5;
  static constexpr int kFailed = 6;

  virtual ~FEPlayerLoadSource() = default;
  // A new request, null when none could be started.
  virtual void* Start(const char* path, uint32_t allocationFlags, int priority) = 0;
  virtual int State(const void* request) const = 0;
  virtual void* Buffer(const void* request) const = 0;
  virtual int32_t Size(const void* request) const = 0;
  // Gives the request back (its buffer with it).
  virtual void Cancel(void* request) = 0;
};

// The platform's loader (g_AsyncLoader).
FEPlayerLoadSource& FEPLAYER_platformsource();

// A new game-heap block of flags holding size bytes of data unpacked (a copy
// when they are not packed), its length in length; null (reported) when the
// data does not unpack or there is no room. The caller frees it.
void* FEPLAYER_unpackedcopy(const void* data, int32_t size, uint32_t flags, int32_t* length);

class FEPlayerAsyncLoader {
 public:
  static constexpr uint32_t kLoadFlags = 1282;
  static constexpr int kLoadPriority = 150;

  FEPlayerAsyncLoader() = default;
  ~FEPlayerAsyncLoader();
  FEPlayerAsyncLoader(const FEPlayerAsyncLoader&) = delete;
  FEPlayerAsyncLoader& operator=(const FEPlayerAsyncLoader&) = delete;

  // count empty slots over the source (the platform's when null); false when
  // there is no room.
  bool Init(int count, FEPlayerLoadSource* source = nullptr);
  // Cancels the slot's request and starts loading path into it.
  void Load(int slot, const char* path);
  bool IsReady(int slot) const;
  // A slot whose load failed.
  bool IsFailed(int slot) const;
  // The loaded block of a ready slot, null otherwise.
  void* GetData(int slot) const;
  int32_t GetSize(int slot) const;
  // A new game-heap block holding the ready slot's data unpacked (a copy when
  // it is not packed), its length in length; null when the slot is not ready
  // or the data does not unpack. The caller frees it.
  void* CopyUnpacked(int slot, int32_t* length) const;
  void Release(int slot);
  void ReleaseAll();
  int Count() const { return count; }

 private:
  bool Valid(int slot) const;
  FEPlayerLoadSource* source = nullptr;
  void** slots = nullptr;
  int count = 0;
};
