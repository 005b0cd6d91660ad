/*
 * Gathers many files in one pass: archives are added, files requested by name, all requests
 * resolved together and the blocks then collected. The order is Init, AddFile, Request,
 * ResolveAll, Find, Release, because Request searches the archives added so far and Find returns
 * what ResolveAll loaded. An archive is held as a whole image or as its directory alone; a request
 * found in no archive is loaded by its own name. A block handed out by Find belongs to the caller,
 * and Release frees those never asked for.
 */
#include "platform/files/multiple_file_loader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/files/preloaded_archive.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kTableFlags = MEM_HIGH | MEM_SECOND_ALIGN;

void copyName(char* out, const char* name) {
  std::snprintf(out, CMultipleFileLoader::kPathBytes, "%s", name ? name : "");
}

// True when text begins with prefix, letters compared without case.
bool beginsWith(const char* text, const char* prefix) {
  // A text shorter than prefix fails at its terminator, so nothing past it is read. tolower needs
  // the unsigned cast for characters above 127.
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != std::tolower(static_cast<unsigned char>(*prefix)))
      return false;
  return true;
}

}  // namespace

// Forgets the tables without freeing them; Release frees first and then calls this.
void CMultipleFileLoader::Clear() {
  archives = nullptr;
  requests = nullptr;
  archiveCapacity = requestCapacity = 0;
  archivesAdded = requestsAdded = 0;
  baseFlags = 0;
  unheld = 0;
}

// Starts with Release, so the fields must already be valid, from Clear or an earlier use. Counts
// of 0 or less leave the loader empty.
bool CMultipleFileLoader::Init(int requestCount, int archiveCount, uint32_t flags) {
  Release();
  if (requestCount <= 0 || archiveCount <= 0) return false;
  baseFlags = flags;
  archives = static_cast<Archive*>(
      MEM_alloc("CMultipleFileLoader", static_cast<int32_t>(sizeof(Archive)) * archiveCount, flags | kTableFlags));
  requests = static_cast<Entry*>(
      MEM_alloc("CMultipleFileLoader", static_cast<int32_t>(sizeof(Entry)) * requestCount, flags | kTableFlags));
  if (!archives || !requests) {
    PRINT_error("CMultipleFileLoader::Init - unable to allocate %d requests and %d archives\n", requestCount,
                archiveCount);
    Release();
    return false;
  }
  std::memset(archives, 0, sizeof(Archive) * static_cast<size_t>(archiveCount));
  std::memset(requests, 0, sizeof(Entry) * static_cast<size_t>(requestCount));
  archiveCapacity = archiveCount;
  requestCapacity = requestCount;
  return true;
}

// Returns the number of archives added, unchanged when the table is full. An archive that fails to
// load still takes a slot, with a null image that Request passes over.
int CMultipleFileLoader::AddFile(const char* path, bool whole) {
  if (!path || archivesAdded >= archiveCapacity) return archivesAdded;
  Archive& archive = archives[archivesAdded];
  std::memset(&archive, 0, sizeof(archive));
  copyName(archive.path, path);
  archive.whole = whole;
  uint32_t flags = baseFlags | kTableFlags;
  if (whole) {
    archive.image = static_cast<uint8_t*>(FILELOC_loadpacklen(path, flags, &archive.imageSize));
  } else {
    archive.image = static_cast<uint8_t*>(FILELOC_loadbyheader(path, flags));
    archive.imageSize = archive.image ? MEM_size(archive.image) : 0;
  }
  if (!archive.image) PRINT_print(PRINT_FILE, "CMultipleFileLoader::AddFile - unable to load %s\n", path);
  return ++archivesAdded;
}

// Binds the name to the first added archive that holds it; nothing is loaded yet. Returns the
// number of requests, unchanged when the table is full.
int CMultipleFileLoader::Request(const char* name, int placement) {
  if (!name || requestsAdded >= requestCapacity) return requestsAdded;
  Entry& entry = requests[requestsAdded];
  std::memset(&entry, 0, sizeof(entry));
  copyName(entry.name, name);
  entry.placement = placement;
  entry.archive = -1;
  for (int i = 0; i < archivesAdded && entry.archive < 0; ++i) {
    const Archive& archive = archives[i];
    if (archive.image &&
        BIGF_find(archive.image, static_cast<size_t>(archive.imageSize), entry.name, 0, nullptr, nullptr)) {
      entry.archive = i;
      ++archives[i].found;
    }
  }
  if (entry.archive < 0) ++unheld;
  return ++requestsAdded;
}

// Run this once per Init: it frees the images of the whole archives it reads, and a second run
// would overwrite the data pointers. Archives without requests are skipped and keep their image
// until Release.
void CMultipleFileLoader::ResolveAll() {
  if (requestsAdded == 0) return;
  if (unheld > 0) ResolveGroup(-1);
  for (int i = 0; i < archivesAdded; ++i)
    if (archives[i].found > 0) ResolveArchive(i);
}

void CMultipleFileLoader::ResolveArchive(int index) {
  Archive& archive = archives[index];
  int32_t id = 0;
  // Keeps the archive open across the member reads of the group. If the open fails, the reads
  // still go ahead by path.
  bool opened = !archive.whole && FILELOC_openbig(archive.path, baseFlags, FILE_CALL_PRIORITY, &id);
  ResolveGroup(index);
  if (opened) FILELOC_closebig(id, FILE_CALL_PRIORITY);
}

// Gives the entry its own block, tagged with its name. Placement 0 asks for the high end of the
// heap. Members of a whole image may still be packed; blocks from FILELOC_loadpacklen are already
// unpacked and are copied as they are.
void CMultipleFileLoader::CopyOut(Entry* entry, const uint8_t* source, uint32_t sourceSize, bool mayBePacked) {
  uint32_t flags = baseFlags | MEM_SECOND_ALIGN | (entry->placement == 0 ? MEM_HIGH : 0);
  int32_t length = 0;
  if (mayBePacked) {
    entry->data = FILELOC_copymember(source, sourceSize, entry->name, flags, 0, &length);
  } else {
    entry->data = source ? MEM_alloc(entry->name, static_cast<int32_t>(sourceSize), flags) : nullptr;
    if (entry->data) std::memcpy(entry->data, source, sourceSize);
    length = static_cast<int32_t>(sourceSize);
  }
  entry->size = entry->data ? length : 0;
}

void CMultipleFileLoader::ResolveGroup(int group) {
  std::vector<Entry*> members;
  for (int i = 0; i < requestsAdded; ++i)
    if (requests[i].archive == group) members.push_back(&requests[i]);
  uint32_t loadFlags = baseFlags | kTableFlags;

  if (group < 0) {
    for (Entry* entry : members) {
      int32_t length = 0;
      // A temporary block, freed once the entry has its copy.
      void* loaded = FILELOC_loadpacklen(entry->name, loadFlags, &length);
      CopyOut(entry, static_cast<uint8_t*>(loaded), static_cast<uint32_t>(length), false);
      MEM_free(loaded);
    }
    return;
  }

  Archive& archive = archives[group];
  if (archive.whole) {
    for (Entry* entry : members) {
      uint32_t size = 0;
      const uint8_t* data = BIGF_databyname(archive.image, static_cast<size_t>(archive.imageSize), entry->name, &size);
      CopyOut(entry, data, size, true);
    }
    MEM_free(archive.image);
    archive.image = nullptr;
    archive.imageSize = 0;
    return;
  }

  // Directory only: read the members in the order they lie in the archive.
  std::vector<std::pair<uint32_t, Entry*>> ordered;
  for (Entry* entry : members)
    ordered.emplace_back(BIGF_offsetbyname(archive.image, static_cast<size_t>(archive.imageSize), entry->name), entry);
  // Sorting by offset also brings requests for the same member together. Offsets 900, 300, 300 are
  // read as 300 and 900: two loads for three entries.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string resolved;
  FILELOC_translate(&resolved, archive.path);
  void* previous = nullptr;
  int32_t previousLength = 0;
  uint32_t previousOffset = 0;
  std::vector<void*> loaded;
  for (size_t i = 0; i < ordered.size(); ++i) {
    auto [offset, entry] = ordered[i];
    // The test for i is needed because previousOffset starts at 0, which could equal the first
    // offset.
    if (i == 0 || offset != previousOffset) {
      std::string path = resolved + "|" + entry->name;
      previous = FILELOC_loadpacklen(path.c_str(), loadFlags, &previousLength);
      loaded.push_back(previous);
      previousOffset = offset;
    }
    CopyOut(entry, static_cast<uint8_t*>(previous), static_cast<uint32_t>(previousLength), false);
  }
  for (void* block : loaded) MEM_free(block);
}

// name may be just the start of a requested name. Unused entries come first, so with a1.fsh and
// a2.fsh requested, three calls with "a" give a1, a2 and a1 again.
void* CMultipleFileLoader::Find(const char* name, int32_t* size) {
  if (size) *size = 0;
  if (!name) return nullptr;
  Entry* found = nullptr;
  for (int pass = 0; pass < 2 && !found; ++pass) {
    for (int i = 0; i < requestsAdded && !found; ++i) {
      Entry& entry = requests[i];
      if ((pass == 1 || entry.useCount == 0) && beginsWith(entry.name, name)) found = &entry;
    }
  }
  if (!found) return nullptr;
  ++found->useCount;
  if (size) *size = found->size;
  return found->data;
}

void CMultipleFileLoader::Release() {
  for (int i = 0; i < archivesAdded; ++i) MEM_free(archives[i].image);
  for (int i = 0; i < requestsAdded; ++i) {
    Entry& entry = requests[i];
    // Found blocks are the caller's to free, so they are left alone here.
    if (entry.useCount != 0) continue;
    std::printf("****WARNING FILE %s WAS LOADED AND NEVER USED - NOW DEALLOCATING\n", entry.name);
    std::fflush(stdout);
    MEM_free(entry.data);
  }
  MEM_free(archives);
  MEM_free(requests);
  Clear();
}
