/*
 * Loads groups of interface textures from archives and finds textures in them by row and name
 * hash. ArtGroups_Load takes a row, looks up its archive entry and, by the entry's kind, builds a
 * group that unpacks its art at once, on first use or one member at a time from disk. The manager
 * behind g_artGroups owns one group per row and one archive image per entry, and rows with the
 * same entry share its image. ArtGroups_Create must come before loading; ArtGroups_Destroy frees
 * the groups before the images they may point into.
 */
#include "cmn/feng_support/art_groups.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/bigfile.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/files/preloaded_archive.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

namespace {

constexpr uint32_t kGroupFlags = 0x408;
constexpr uint32_t kImageFlags = 0x508;
constexpr uint32_t kArchiveFlags = 8;
constexpr uint32_t kDiskPool = 256;
constexpr int kArchivePriority = 100;
constexpr const char* kTextures = "fe/Textures.viv";

// kRowArchive holds indices into this table, so the order of the entries matters: row 9 has entry
// 8, fe/FE_Logos.viv. Archive images are kept per entry, not per path; rows 0 and 1 share one
// because both have entry 14.
constexpr ArtArchiveEntry kArchives[ARTGROUP_ARCHIVES] = {
    {nullptr, ARTKIND_SINGLE_FILE},        {kTextures, ARTKIND_FROM_DISK},        {"fe/BOOT_Art.viv", ARTKIND_PER_MEMBER},
    {"fe/FE_Art.viv", ARTKIND_PER_MEMBER}, {"fe/OV_Art.viv", ARTKIND_PER_MEMBER}, {kTextures, ARTKIND_FROM_DISK},
    {"fe/CT_Art.viv", ARTKIND_PER_MEMBER}, {kTextures, ARTKIND_FROM_DISK},        {"fe/FE_Logos.viv", ARTKIND_PER_MEMBER},
    {kTextures, ARTKIND_FROM_DISK},        {kTextures, ARTKIND_FROM_DISK},        {kTextures, ARTKIND_FROM_DISK},
    {"fe/bg.viv", ARTKIND_PER_MEMBER},     {kTextures, ARTKIND_FROM_DISK},        {kTextures, ARTKIND_FROM_DISK},
    {"fe/gm_port.viv", ARTKIND_PER_MEMBER},
};
// Every row's member name is null.
constexpr int kRowArchive[ARTGROUP_ROWS] = {14, 14, 2, 3, 4, 14, 6, 14, 14, 8, 14, 14, 14, 14, 12, 14, 15};

ArtGroupManager* g_artGroups = nullptr;

// The home slot of a name hash in a table of 1 << bits slots (Fibonacci hashing:
// name hashes of similar names differ mostly in their low bits).
uint32_t keySlot(uint32_t nameHash, uint32_t bits) { return (nameHash * 0x9E3779B1u) >> (32 - bits); }

template <class T, class... Args>
T* newGroup(const char* tag, Args&&... args) {
  // The memory comes from NSMEM_alloc, not operator new, so the object is built in place and must
  // be released through deleteGroup, which calls the destructor and frees the block itself.
  void* block = NSMEM_alloc(tag, static_cast<int32_t>(sizeof(T)), kGroupFlags);
  return block ? ::new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

void deleteGroup(CArtGroup* group) {
  if (!group) return;
  group->~CArtGroup();
  MEM_free(group);
}

// A library of one texture file that owns the image block, its textures
// made; null (the block freed) when the image is no shape file.
CTextureLibrary* libraryOver(void* block, int32_t size) {
  if (!block) return nullptr;
  CTextureFile* file =
      size > 0 ? RENDER_New<CTextureFile>("CTextureFile", block, static_cast<size_t>(size), true) : nullptr;
  if (!file) {
    // Until a file exists the block is this function's to free. After that the file owns it, so
    // the later exits delete only the file.
    MEM_free(block);
    return nullptr;
  }
  if (!file->GetImage()) {
    RENDER_Delete(file);
    return nullptr;
  }
  CTextureLibrary* library = RENDER_New<CTextureLibrary>("CTextureLibrary", 1, 0);
  if (!library) {
    RENDER_Delete(file);
    return nullptr;
  }
  library->SetFile(0, file, true);
  library->CreateTextures();
  return library;
}

// The named member of an archive held in memory, unpacked into a block of tag.
CTextureLibrary* libraryFromMember(const uint8_t* archive, int32_t archiveSize, const char* member, const char* tag) {
  if (!archive || !member) return nullptr;
  uint32_t size = 0;
  const uint8_t* data = BIGF_databyname(archive, static_cast<size_t>(archiveSize), member, &size);
  if (!data) {
    PRINT_print(PRINT_FILE, "ArtGroups - no member \"%s\"\n", member);
    return nullptr;
  }
  int32_t length = 0;
  // The member gets a block of its own, so the library does not point into the archive image.
  void* block = FILELOC_copymember(data, size, tag, kImageFlags, 0, &length);
  return libraryOver(block, length);
}

}  // namespace

const ArtArchiveEntry* ArtGroups_ArchiveEntry(int entry) {
  return entry >= 0 && entry < ARTGROUP_ARCHIVES ? &kArchives[entry] : nullptr;
}

const char* ArtGroups_RowMember(int) { return nullptr; }

int ArtGroups_RowArchive(int row) { return row >= 0 && row < ARTGROUP_ROWS ? kRowArchive[row] : -1; }

CTexture* CArtGroup::GetTexture(int) { return nullptr; }
CTexture* CArtGroup::FindTexture(uint32_t) { return nullptr; }
bool CArtGroup::HasTexture(uint32_t) { return false; }
CTexture* CArtGroup::FindTextureByName(const char*) { return nullptr; }

CArtGroupPermanent::CArtGroupPermanent(int row, const uint8_t* archive, int32_t archiveSize, const char* member)
    : CArtGroup(row), library(libraryFromMember(archive, archiveSize, member, "Art Group Perm")) {}

CTexture* CArtGroupPermanent::GetTexture(int index) { return library ? library->GetTexture(index) : nullptr; }

void CArtGroupPermanent::Unload() {
  RENDER_Delete(library);
  library = nullptr;
}

// Stores only the pointers. The archive and the member name must stay valid as long as the group,
// because GetLibrary unpacks from them on first use and again after a Release.
CArtGroupFromRam::CArtGroupFromRam(int row, const uint8_t* archive, int32_t archiveSize, const char* member)
    : CArtGroup(row), archive(archive), archiveSize(archiveSize), member(member) {}

CTextureLibrary* CArtGroupFromRam::GetLibrary() {
  if (!library) library = libraryFromMember(archive, archiveSize, member, "tempShape");
  return library;
}

CTexture* CArtGroupFromRam::GetTexture(int index) {
  CTextureLibrary* loaded = GetLibrary();
  return loaded ? loaded->GetTexture(index) : nullptr;
}

void CArtGroupFromRam::Release() {
  RENDER_Delete(library);
  library = nullptr;
}

CArtGroupFromCD::CArtGroupFromCD(int row, const uint8_t* directory, int32_t directorySize, int32_t archiveHandle)
    : CArtGroup(row), directory(directory), directorySize(directorySize), archiveHandle(archiveHandle) {}

int CArtGroupFromCD::MemberIndex(uint32_t nameHash) const {
  const int count = static_cast<int>(BIGF_count(directory, static_cast<size_t>(directorySize)));
  char name[256];
  for (int i = 0; i < count; ++i)
    if (BIGF_namebyindex(directory, static_cast<size_t>(directorySize), i, name, sizeof(name)) &&
        NameHash(name) == nameHash)
      return i;
  return -1;
}

CTexture* CArtGroupFromCD::GetTexture(int index) {
  // Only the current member is reused. Asking for members 3, 7 and 3 again loads three times and
  // leaves two libraries in earlier, which keeps the textures already handed out alive.
  if (index == current && library) return library->GetTexture(0);
  const ArtArchiveEntry* entry = ArtGroups_ArchiveEntry(ArtGroups_RowArchive(row));
  char name[256];
  if (!entry || !entry->path ||
      !BIGF_namebyindex(directory, static_cast<size_t>(directorySize), index, name, sizeof(name))) {
    PRINT_print(PRINT_FILE, "CArtGroupFromCD::GetTexture - row %d has no member %d\n", row, index);
    return nullptr;
  }
  // The old library is put aside before the load, so a failed load leaves no current member and a
  // repeated request tries again. A bad index has already returned above and leaves the current
  // library in place.
  if (library) {
    // Sixteen earlier libraries at most: the oldest goes to make room.
    if (earlierCount == ARTGROUP_EARLIER_LIBRARIES) {
      // The textures of this library end here. A texture got from this group survives sixteen
      // later changes of member; the seventeenth deletes it.
      RENDER_Delete(earlier[0]);
      std::memmove(earlier, earlier + 1, sizeof(earlier[0]) * (ARTGROUP_EARLIER_LIBRARIES - 1));
      --earlierCount;
    }
    earlier[earlierCount++] = library;
    library = nullptr;
    current = -1;
  }
  char path[512];
  std::snprintf(path, sizeof(path), "%s|%s", entry->path, name);
  NSMEM_pushpool(kDiskPool);
  int32_t length = 0;
  void* block = FILELOC_loadpacklen(path, kImageFlags, &length);
  NSMEM_poppool();
  ++loads;
  library = libraryOver(block, length);
  if (!library) return nullptr;
  current = index;
  return library->GetTexture(0);
}

CTexture* CArtGroupFromCD::FindTexture(uint32_t nameHash) {
  const int index = MemberIndex(nameHash);
  // An unknown name falls back to member 0, not to null; HasTexture tells whether the name is
  // there.
  return GetTexture(index < 0 ? 0 : index);
}

bool CArtGroupFromCD::HasTexture(uint32_t nameHash) { return MemberIndex(nameHash) >= 0; }

void CArtGroupFromCD::Release() {
  RENDER_Delete(library);
  library = nullptr;
  for (int i = 0; i < earlierCount; ++i) RENDER_Delete(earlier[i]);
  earlierCount = 0;
  current = second = -1;
}

void CArtGroupFromCD::Unload() {
  Release();
  if (archiveHandle != ARTGROUP_NO_ARCHIVE) FILELOC_closebig(archiveHandle, kArchivePriority);
  archiveHandle = ARTGROUP_NO_ARCHIVE;
}

CArtGroupPerMember::CArtGroupPerMember(int row, const uint8_t* archive, int32_t archiveSize) : CArtGroup(row) {
  const int n = archive ? static_cast<int>(BIGF_count(archive, static_cast<size_t>(archiveSize))) : 0;
  if (n <= 0) return;
  members = static_cast<ArtMember*>(
      NSMEM_alloc("Art Group SP Node", static_cast<int32_t>(sizeof(ArtMember) * static_cast<size_t>(n)), kGroupFlags));
  if (!members) return;
  for (int i = 0; i < n; ++i) {
    // A slot counts only once count is raised at the end of the loop, so a member that fails
    // leaves its slot to the next. Indices can therefore differ from the archive's: with member 1
    // of 4 unreadable, archive members 0, 2 and 3 become 0, 1 and 2.
    ArtMember& m = members[count];
    m = {nullptr, 0xFFFFFFFFu, nullptr};
    char name[256];
    uint32_t size = 0;
    const uint8_t* data = BIGF_databyindex(archive, static_cast<size_t>(archiveSize), i, &size);
    if (!data || !BIGF_namebyindex(archive, static_cast<size_t>(archiveSize), i, name, sizeof(name))) continue;
    int32_t length = 0;
    m.buffer = FILELOC_copymember(data, size, "Art Group SP Filebuffer", kGroupFlags, 0, &length);
    // The last argument, false, leaves the buffer with this group, so it is freed separately and
    // only after the file that reads it.
    m.file = m.buffer && length > 0
                 ? RENDER_New<CTextureFile>("CTextureFile", m.buffer, static_cast<size_t>(length), false)
                 : nullptr;
    if (!m.file || !m.file->GetImage()) {
      PRINT_print(PRINT_FILE, "CArtGroupPerMember - member \"%s\" of row %d is no shape file\n", name, row);
      RENDER_Delete(m.file);
      MEM_free(m.buffer);
      continue;
    }
    m.nameHash = NameHash(name);
    m.file->CreateTextures(false);
    ++count;
  }
  if (count == 0) return;
  // The table gets the first power of two that is at least twice the count: five members give 16
  // slots, one gives 2. At least half the slots stay free, which is what ends the search loops,
  // and starting at 1 keeps the shift in keySlot below 32.
  keyBits = 1;
  while ((1 << keyBits) < 2 * count) ++keyBits;
  const size_t slots = size_t{1} << keyBits;
  keys = static_cast<ArtMemberKey*>(
      NSMEM_alloc("Art Group SP Index", static_cast<int32_t>(sizeof(ArtMemberKey) * slots), kGroupFlags));
  // Without the index the lookups scan the members one by one and still give the same answers.
  if (!keys) return;
  // Member -1 marks a free slot; the hash cannot do so, since 0 may be a real name hash.
  for (size_t i = 0; i < slots; ++i) keys[i] = {0, -1, nullptr};
  for (int i = 0; i < count; ++i) {
    const uint32_t mask = static_cast<uint32_t>(slots - 1);
    // Linear probing: on a collision the next slot is tried, and the mask wraps from the last slot
    // to the first, which needs a power of two as the size.
    uint32_t at = keySlot(members[i].nameHash, keyBits);
    while (keys[at].member >= 0 && keys[at].nameHash != members[i].nameHash) at = (at + 1) & mask;
    // Of members with equal hashes the first keeps the slot, the same answer as the plain scan in
    // MemberIndex. The texture is stored with it so that FindTexture need not go through members.
    if (keys[at].member < 0) keys[at] = {members[i].nameHash, i, members[i].file->GetTexture(0)};
  }
}

int CArtGroupPerMember::MemberIndex(uint32_t nameHash) const {
  if (!keys) {
    for (int i = 0; i < count; ++i)
      if (members[i].nameHash == nameHash) return i;
    return -1;
  }
  const uint32_t mask = (1u << keyBits) - 1;
  for (uint32_t at = keySlot(nameHash, keyBits);; at = (at + 1) & mask) {
    // A free slot proves the name absent, because insertion would have used it and single entries
    // are not removed.
    if (keys[at].member < 0) return -1;
    if (keys[at].nameHash == nameHash) return keys[at].member;
  }
}

CTexture* CArtGroupPerMember::GetTexture(int index) {
  return index >= 0 && index < count ? members[index].file->GetTexture(0) : nullptr;
}

CTexture* CArtGroupPerMember::FindTexture(uint32_t nameHash) {
  if (!keys) {
    const int index = MemberIndex(nameHash);
    return index < 0 ? nullptr : members[index].file->GetTexture(0);
  }
  const uint32_t mask = (1u << keyBits) - 1;
  for (uint32_t at = keySlot(nameHash, keyBits);; at = (at + 1) & mask) {
    const ArtMemberKey& key = keys[at];
    if (key.member < 0) return nullptr;
    if (key.nameHash == nameHash) return key.texture;
  }
}

bool CArtGroupPerMember::HasTexture(uint32_t nameHash) { return MemberIndex(nameHash) >= 0; }

CTexture* CArtGroupPerMember::FindTextureByName(const char* name) {
  if (!name) return nullptr;
  for (int i = 0; i < count; ++i) {
    CTexture* texture = members[i].file->GetTexture(0);
    // Compares the name that the texture itself carries, not the member name behind nameHash, and
    // takes the first match.
    if (texture && texture->GetName() && std::strcmp(texture->GetName(), name) == 0) return texture;
  }
  return nullptr;
}

// Textures go before their file, and the file before the buffer it points into. The group is empty
// afterwards and has no archive to refill from, so lookups find nothing.
void CArtGroupPerMember::Release() {
  for (int i = 0; i < count; ++i) {
    members[i].file->DestroyTextures();
    RENDER_Delete(members[i].file);
    MEM_free(members[i].buffer);
  }
  MEM_free(members);
  MEM_free(keys);
  members = nullptr;
  keys = nullptr;
  keyBits = 0;
  count = 0;
}

// Reads the file now but leaves its textures to the first GetLibrary. The library takes the file
// over in SetFile; when the load or the library fails, the file is deleted here and the group has
// no library.
CArtGroupNonViv::CArtGroupNonViv(int row, const char* fileName) : CArtGroup(row), fileName(fileName) {
  if (!fileName) return;
  NSMEM_pushpool(kDiskPool);
  CTextureFile* file = RENDER_New<CTextureFile>("CTextureFile");
  if (file && file->LoadFile(fileName, 1)) {
    library = RENDER_New<CTextureLibrary>("CTextureLibrary", 1, 0);
    if (library) library->SetFile(0, file, true);
    else RENDER_Delete(file);
  } else {
    RENDER_Delete(file);
  }
  NSMEM_poppool();
}

CTextureLibrary* CArtGroupNonViv::GetLibrary() {
  if (library && !texturesCreated) {
    NSMEM_pushpool(kDiskPool);
    library->CreateTextures();
    NSMEM_poppool();
    texturesCreated = true;
  }
  return library;
}

CTexture* CArtGroupNonViv::GetTexture(int index) {
  CTextureLibrary* loaded = GetLibrary();
  return loaded ? loaded->GetTexture(index) : nullptr;
}

void CArtGroupNonViv::Release() {
  RENDER_Delete(library);
  library = nullptr;
  texturesCreated = false;
}

ArtGroupManager* ArtGroups_Create() {
  if (!g_artGroups) g_artGroups = new ArtGroupManager;
  return g_artGroups;
}

void ArtGroups_Destroy() {
  ArtGroupManager* manager = g_artGroups;
  if (!manager) return;
  // Groups go first, because CArtGroupFromRam and CArtGroupFromCD hold pointers into the images.
  for (CArtGroup*& group : manager->groups) {
    deleteGroup(group);
    group = nullptr;
  }
  for (uint8_t*& image : manager->images) {
    MEM_free(image);
    image = nullptr;
  }
  g_artGroups = nullptr;
  delete manager;
}

ArtGroupManager* ArtGroups_Get() { return g_artGroups; }

void ArtGroups_Set(ArtGroupManager* manager) { g_artGroups = manager; }

bool ArtGroups_Load(int row) {
  ArtGroupManager* manager = g_artGroups;
  const int e = ArtGroups_RowArchive(row);
  if (!manager || e < 0) {
    PRINT_print(PRINT_FILE, "ArtGroups_Load - row %d refused\n", row);
    return false;
  }
  if (manager->groups[row]) return true;
  const ArtArchiveEntry& entry = kArchives[e];
  // References into the manager, so an image loaded below stays there for later rows of the same
  // entry.
  uint8_t*& image = manager->images[e];
  int32_t& imageSize = manager->imageSizes[e];
  auto loadWhole = [&] {
    if (!image) image = static_cast<uint8_t*>(FILELOC_loadpacklen(entry.path, kArchiveFlags, &imageSize));
    return image != nullptr;
  };
  CArtGroup* group = nullptr;
  switch (entry.kind) {
    case ARTKIND_PERMANENT:
      if (loadWhole())
        group = newGroup<CArtGroupPermanent>("CArtGroupPermanent", row, image, imageSize, ArtGroups_RowMember(row));
      break;
    case ARTKIND_FROM_RAM:
      if (loadWhole())
        group = newGroup<CArtGroupFromRam>("CArtGroupFromRam", row, image, imageSize, ArtGroups_RowMember(row));
      break;
    case ARTKIND_FROM_DISK:
      // The first row of an entry loads the archive's directory and opens the archive; later rows
      // find the image and get a CArtGroupFromCD without a handle. Rows 0 and 1 both have entry
      // 14, so the one loaded first holds the open archive, and a failed open only leaves it
      // without a handle.
      if (!image) {
        std::string resolved;
        FILELOC_translate(&resolved, entry.path);
        image = static_cast<uint8_t*>(FILE_loadbyheaderquiet(resolved.c_str(), kArchiveFlags));
        if (!image) break;
        imageSize = MEM_size(image);
        int32_t handle = ARTGROUP_NO_ARCHIVE;
        if (!FILELOC_openbig(entry.path, 0, kArchivePriority, &handle)) handle = ARTGROUP_NO_ARCHIVE;
        group = newGroup<CArtGroupFromCDFast>("CArtGroupFromCDFast", row, image, imageSize, handle);
      } else {
        group = newGroup<CArtGroupFromCD>("CArtGroupFromCD", row, image, imageSize, ARTGROUP_NO_ARCHIVE);
      }
      break;
    case ARTKIND_PER_MEMBER:
      if (loadWhole()) group = newGroup<CArtGroupPerMember>("CArtGroupPermanent", row, image, imageSize);
      // The constructor has unpacked each member into its own buffer, so the image is no longer
      // needed. Clearing the slot keeps ArtGroups_Destroy from freeing it again.
      MEM_free(image);
      image = nullptr;
      imageSize = 0;
      break;
    case ARTKIND_SINGLE_FILE:
      group = newGroup<CArtGroupNonViv>("CArtGroupNonViv", row, ArtGroups_RowMember(row));
      break;
    default: break;
  }
  // Only a null group is a failure. A per-member group in which no member could be read is kept
  // and counts as loaded.
  if (!group) {
    PRINT_print(PRINT_FILE, "ArtGroups_Load - row %d (\"%s\") not loaded\n", row, entry.path ? entry.path : "");
    return false;
  }
  manager->groups[row] = group;
  return true;
}

void ArtGroups_ReleaseAll() {
  if (!g_artGroups) return;
  // The groups stay registered, so ArtGroups_IsLoaded stays true and ArtGroups_Load does not
  // rebuild them. A CArtGroupFromRam unpacks again on its next use; a CArtGroupPerMember stays
  // empty.
  for (CArtGroup* group : g_artGroups->groups)
    if (group) group->Release();
}

CArtGroup* ArtGroups_Group(int row) {
  return g_artGroups && row >= 0 && row < ARTGROUP_ROWS ? g_artGroups->groups[row] : nullptr;
}

CTexture* ArtGroups_FindTexture(int row, uint32_t nameHash) {
  CArtGroup* group = ArtGroups_Group(row);
  return group ? group->FindTexture(nameHash) : nullptr;
}

bool ArtGroups_IsLoaded(int row) { return ArtGroups_Group(row) != nullptr; }

void ArtGroups_FreePermanentArchives() {
  if (!g_artGroups) return;
  for (int e = 0; e < ARTGROUP_ARCHIVES; ++e) {
    // Other kinds keep their images, since from-RAM and from-disk groups still read them;
    // CArtGroupPermanent has unpacked its member in its constructor.
    if (kArchives[e].kind != ARTKIND_PERMANENT) continue;
    MEM_free(g_artGroups->images[e]);
    g_artGroups->images[e] = nullptr;
    g_artGroups->imageSizes[e] = 0;
  }
  g_artGroups->permanentFreed = true;
}
