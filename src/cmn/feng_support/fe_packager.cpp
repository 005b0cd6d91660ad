/*
 * Finds a package image by member name and returns it unpacked. Archives held in memory are
 * searched first, in slot order; the first miss opens the slot-0 archive on disk, which then
 * serves later misses. Setting a slot's path and loading its archive are separate steps, and a
 * slot that has only a path is passed over by the memory search. Blocks are allocated with one set
 * of flags, so that the engine can free the images.
 */
#include "cmn/feng_support/fe_packager.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "cmn/feng_support/fe_package_manager.h"
#include "platform/files/bigfile.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/files/preloaded_archive.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kPackagerFlags = 8;  // the engine's heap, so that FEngFree takes the block
constexpr const char* kStartPaths[FENG_ARCHIVE_SLOTS] = {"fe/FEng.viv", "fe/Online.viv", "fe/PlayNow.viv"};

// A member's bytes unpacked (or copied when they are not packed) into a
// "fengPackager" block; null when they do not unpack.
void* unpackedCopy(const uint8_t* data, uint32_t size, uint32_t* unpackedSize) {
  int32_t length = 0;
  void* block = FILELOC_copymember(data, size, "fengPackager", kPackagerFlags, 0, &length);
  // Success needs both a block and a positive length, so a block that unpacked to nothing is
  // released and reported as a failure.
  if (block && length > 0) {
    *unpackedSize = static_cast<uint32_t>(length);
    return block;
  }
  MEM_free(block);
  PRINT_print(PRINT_FILE, "FEngPackager::GetPackage - a member of %u bytes does not unpack\n", size);
  return nullptr;
}

}  // namespace

FEngPackager::FEngPackager() {
  for (int i = 0; i < FENG_ARCHIVE_SLOTS; ++i) std::strcpy(slots[i].path, kStartPaths[i]);
}

FEngPackager::~FEngPackager() {
  FreeArchives();
  FreeFallback();
}

bool FEngPackager::SetArchive(int slot, const char* path) {
  // The longest path accepted has 255 characters, which leaves room for the terminator in the
  // strcpy below.
  if (slot < 0 || slot >= FENG_ARCHIVE_SLOTS || !path || std::strlen(path) >= FENG_ARCHIVE_PATH) {
    PRINT_print(PRINT_FILE, "FEngPackager::SetArchive - slot %d or its path refused\n", slot);
    return false;
  }
  Slot& s = slots[slot];
  if (strcasecmp(s.path, path) == 0) return true;
  // The held image belongs to the old path. It has to go, because LoadArchive returns early while
  // an image is set and would never read the new file.
  MEM_free(s.image);
  s.image = nullptr;
  s.size = 0;
  std::strcpy(s.path, path);
  return true;
}

bool FEngPackager::LoadArchive(int slot) {
  if (slot < 0 || slot >= FENG_ARCHIVE_SLOTS) return false;
  Slot& s = slots[slot];
  if (s.image) return true;
  int32_t length = 0;
  auto* image = static_cast<uint8_t*>(FILELOC_loadpacklen(s.path, kPackagerFlags, &length));
  if (!image) return false;
  // A file that is no archive is freed and the slot left empty, so a later call tries the load
  // again.
  if (length <= 0 || BIGF_type(image, static_cast<size_t>(length)) == 0) {
    PRINT_print(PRINT_FILE, "FEngPackager::LoadArchive - \"%s\" is no archive\n", s.path);
    MEM_free(image);
    return false;
  }
  s.image = image;
  s.size = length;
  return true;
}

void FEngPackager::FreeArchives() {
  for (Slot& s : slots) {
    MEM_free(s.image);
    s.image = nullptr;
    s.size = 0;
  }
}

void FEngPackager::FreeFallback() {
  // A second call does nothing, which matters because both the package manager's destructor and
  // this class's destructor make it. The current archive is reset only when this class had opened
  // one.
  if (!fallbackDirectory) return;
  MEM_free(fallbackDirectory);
  fallbackDirectory = nullptr;
  FILELOC_setarchive(nullptr);
}

void* FEngPackager::GetPackage(const char* name, uint32_t* size) {
  if (!name || !*name || !size) return nullptr;
  // No demo packages in this build: every name is looked up as it stands.
  for (const Slot& s : slots) {
    if (!s.image) continue;
    uint32_t memberSize = 0;
    // The first held archive with the name decides: if its member does not unpack, the result is
    // null and neither later slots nor the disk are tried.
    if (const uint8_t* data = BIGF_databyname(s.image, static_cast<size_t>(s.size), name, &memberSize))
      return unpackedCopy(data, memberSize, size);
  }
  // Set before the attempt, so an archive missing from disk costs one try and not one for each
  // lookup. The path is the one slot 0 has at this moment.
  if (!fallbackTried) {
    fallbackTried = true;
    std::string resolved;
    FILELOC_translate(&resolved, slots[0].path);
    fallbackDirectory = FILE_loadbyheaderquiet(resolved.c_str(), kPackagerFlags);
    // A directory is of no use without the open archive, so it is dropped and the test below
    // reports the miss.
    if (fallbackDirectory && !FILELOC_openarchive(resolved.c_str())) {
      MEM_free(fallbackDirectory);
      fallbackDirectory = nullptr;
    }
  }
  if (!fallbackDirectory) return nullptr;
  // The leading bar asks for a member of the archive opened above: "main.fng" is requested as
  // "|main.fng".
  const std::string member = std::string("|") + name;
  int32_t length = 0;
  void* packed = FILE_loadlenquiet(member.c_str(), &length, kPackagerFlags);
  if (!packed) return nullptr;
  int32_t unpacked = 0;
  void* image = FILE_unpackblock(packed, length, kPackagerFlags, "fengPackager", &unpacked);
  if (!image || unpacked <= 0) {
    MEM_free(image);
    PRINT_print(PRINT_FILE, "FEngPackager::GetPackage - \"%s\" does not unpack\n", name);
    return nullptr;
  }
  // Counts only images that unpacked from disk; those from held archives return earlier.
  ++diskLoads;
  *size = static_cast<uint32_t>(unpacked);
  return image;
}

const char* FEngPackager::ArchivePath(int slot) const {
  return slot >= 0 && slot < FENG_ARCHIVE_SLOTS ? slots[slot].path : nullptr;
}

bool FEngPackager::IsLoaded(int slot) const { return slot >= 0 && slot < FENG_ARCHIVE_SLOTS && slots[slot].image; }

// Only paths change here, and nothing is loaded. If slot 1 still has its starting path
// "fe/Online.viv", the second call leaves it as it is, since the comparison ignores case.
void FE_SetOnlineArchives(const char* path) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  if (!manager) return;
  manager->Packager().SetArchive(0, path);
  manager->Packager().SetArchive(1, "fe/online.viv");
}
