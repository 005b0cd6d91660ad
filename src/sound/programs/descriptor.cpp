// The module descriptor (".A1C"): records that turn plain store functions
// into begin, update and end events.
//
//   10 2 record count; 12 4 written: the records' address; 16 the records,
//   84 bytes each: function handle, event handles 1..3, listener node, flags
//   {post event 1 at the call, event 2 bound, event 3 bound}, 1 byte, then
//   four name references {name offset (made absolute), module id, key} for
//   the function and the three events.
#include <cstring>
#include <new>

#include "platform/runtime/print.h"
#include "sound/core/state.h"
#include "sound/programs/programs.h"
#include "sound/tovi/tovi.h"

namespace {

// Binding makes the name offsets of the image absolute, looks up each record's function and
// flagged events in the store, and hooks callMade onto the function. From then on each call posts
// the first event and, if the record asks for more, gets a CallGlue that forwards its posts and
// reports its end. callEnded frees that glue, and unbinding removes the call listeners and turns
// the names back into offsets. One descriptor can be bound at a time, and binding and unbinding
// hold the store's lock.
struct NameReference {
  Ptr32<const char> name;
  uint16_t moduleId;
  uint16_t key;
};
static_assert(sizeof(NameReference) == 8);

// Records are used in place: the store links the listener node inside the image, so the image must
// be writable and stay where it is while bound. flags[i] belongs to events[i] and names[i + 1];
// names[0] is the function.
struct DescriptorRecord {
  ToviHandle function;
  ToviHandle events[3];
  ToviNode listener;
  uint8_t flags[3];
  uint8_t unread;
  NameReference names[4];
};
static_assert(sizeof(DescriptorRecord) == 84);

constexpr uint32_t kRecordsAt = 16;

// The glue of one call (from the store's allocator).
struct CallGlue {
  ToviNode post;
  ToviNode release;
  Ptr32<DescriptorRecord> record;
};

uint8_t* descriptor = nullptr;
// Unbinding leaves this set, so a call still open can free its glue. Such a call also reads its
// record when it ends, so the image must outlive it.
const ToviAllocator* glueAllocator = nullptr;

uint16_t recordCount(const uint8_t* image) {
  uint16_t count;
  std::memcpy(&count, image + 10, 2);
  return count;
}

DescriptorRecord* records(uint8_t* image) { return reinterpret_cast<DescriptorRecord*>(image + kRecordsAt); }

void forwardPost(const int32_t* values, void* argument) {
  Tovi::PostEvent(&static_cast<CallGlue*>(argument)->record->events[1], values);
}

void callEnded(ToviCall* call, void* argument) {
  auto* glue = static_cast<CallGlue*>(argument);
  DescriptorRecord* record = glue->record.get();
  if (record->flags[2]) Tovi::PostEvent(&record->events[2], nullptr);
  if (record->flags[1]) Tovi::RemovePostListener(call, &glue->post);
  // Both nodes lie inside the glue, so they leave the call's lists before the glue is freed.
  Tovi::RemoveReleaseListener(call, &glue->release);
  if (glueAllocator) glueAllocator->free(glue);
}

void callMade(ToviCall* call, const int32_t*, void* argument) {
  auto* record = static_cast<DescriptorRecord*>(argument);
  if (record->flags[0]) Tovi::PostEvent(&record->events[0], nullptr);
  if (!record->flags[1] && !record->flags[2]) return;
  void* block = glueAllocator ? glueAllocator->allocate(sizeof(CallGlue), 4, -1) : nullptr;
  // A block that Ptr32 can't address is given back and treated like no memory: event 1 has been
  // posted, events 2 and 3 stay silent for this call.
  if (!block || !Ptr32<CallGlue>::Fits(block)) {
    if (block) glueAllocator->free(block);
    PRINT_print(SND_PRINT, "SND_bindmodule - no memory for a call's glue\n");
    return;
  }
  auto* glue = new (block) CallGlue{};
  glue->record.Set(record);
  // The store calls the post listeners a call gains while it is made with
  // the call's values: that delivers event 2's first post, once.
  if (record->flags[1]) {
    Tovi::SetNode(&glue->post, forwardPost, glue);
    Tovi::AddPostListener(call, &glue->post);
  }
  // The release listener is needed even when event 3 is not flagged, because callEnded is what
  // frees the glue.
  Tovi::SetNode(&glue->release, callEnded, glue);
  Tovi::AddReleaseListener(call, &glue->release);
}

bool descriptorValid(const uint8_t* image, uint32_t size) {
  if (!image || size < kRecordsAt || !Ptr32<const uint8_t>::Fits(image + size)) return false;
  // Two records end at 16 + 168 = 184. Each name must start there or later and have its
  // terminating zero before size.
  const uint64_t end = kRecordsAt + uint64_t{recordCount(image)} * sizeof(DescriptorRecord);
  if (end > size) return false;
  for (uint32_t r = 0; r < recordCount(image); ++r) {
    for (int n = 0; n < 4; ++n) {
      const auto& reference = reinterpret_cast<const DescriptorRecord*>(image + kRecordsAt)[r].names[n];
      const uint32_t at = reference.name.word;
      if (at < end || at >= size || !std::memchr(image + at, 0, size - at)) return false;
    }
  }
  return true;
}

ToviNameRequest requestOf(const NameReference& reference) {
  return ToviNameRequest{reference.name.get(), reference.moduleId, reference.key};
}

}  // namespace

int SND_bindmodule(void* image, uint32_t size) {
  auto* bytes = static_cast<uint8_t*>(image);
  Tovi::Lock();
  if (descriptor || !descriptorValid(bytes, size)) {
    Tovi::Unlock();
    PRINT_print(SND_PRINT, "SND_bindmodule - a descriptor is bound already, or this one does not fit its %u bytes\n", size);
    return SNDERR_BADHANDLE;
  }
  descriptor = bytes;
  Tovi::GetAllocator(&glueAllocator);
  const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bytes));
  std::memcpy(bytes + 12, &base, 4);
  for (uint16_t r = 0; r < recordCount(bytes); ++r) {
    DescriptorRecord& record = records(bytes)[r];
    // The names of every record move, even if its function then fails to bind, so that unbinding
    // can subtract the base from all of them.
    for (auto& reference : record.names) reference.name.word += base;
    record.function = ToviHandle{};
    for (auto& event : record.events) event = ToviHandle{};
    if (Tovi::BindFunctionUnlocked(&record.function, requestOf(record.names[0])) != 0) continue;
    for (int e = 0; e < 3; ++e) {
      // The result is not looked at: a record whose event fails to bind still listens to its
      // function.
      if (record.flags[e]) Tovi::BindEventUnlocked(&record.events[e], requestOf(record.names[e + 1]));
    }
    Tovi::SetNode(&record.listener, callMade, &record);
    Tovi::AddCallListener(&record.function, &record.listener);
  }
  Tovi::Unlock();
  return 0;
}

int SND_unbindmodule() {
  Tovi::Lock();
  if (!descriptor) {
    Tovi::Unlock();
    return SNDERR_NOLISTENER;
  }
  const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(descriptor));
  for (uint16_t r = 0; r < recordCount(descriptor); ++r) {
    DescriptorRecord& record = records(descriptor)[r];
    Tovi::RemoveCallListener(&record.function, &record.listener);
    // With offsets restored the same image passes descriptorValid again and can be bound anew.
    for (auto& reference : record.names) reference.name.word -= base;
  }
  descriptor = nullptr;
  Tovi::Unlock();
  return 0;
}
