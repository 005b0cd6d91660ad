/*
 * Keeps one archive image in memory and hands out members as separate, unpacked copies. Load
 * replaces the image, MemberData finds a member's stored bytes in it, and LoadMember passes those
 * to FILELOC_copymember. Such a copy has its own allocation, so it outlives Free.
 */
#include "platform/files/preloaded_archive.h"

#include <cstring>

#include "platform/files/bigfile.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/files/pack.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kImageFlags = MEM_HIGH | MEM_SECOND_ALIGN;

std::string forwardSlashes(const char* name) {
  // A std::string cannot be built from null, so null becomes empty text.
  std::string text = name ? name : "";
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

}  // namespace

void* FILELOC_copymember(const uint8_t* data, uint32_t size, const char* tag, uint32_t flags, int32_t extra,
                         int32_t* length) {
  if (length) *length = 0;
  if (!data) return nullptr;
  uint32_t unpackedSize = PACK_size(data, size);
  // Size 0 means no recognised packed header, or one declaring no bytes; the member is then copied
  // as stored.
  uint32_t outSize = unpackedSize ? unpackedSize : size;
  // Keeps outSize + extra within int32_t: with extra 16, the largest size accepted is 2147483631.
  if (outSize > static_cast<uint32_t>(INT32_MAX - extra)) {
    PRINT_error("FILELOC_copymember - member %s of %u bytes refused\n", tag, outSize);
    return nullptr;
  }
  uint8_t* out = static_cast<uint8_t*>(FILESYS_alloc(tag, static_cast<int32_t>(outSize) + extra, flags));
  if (!out) return nullptr;
  if (unpackedSize) {
    // PACK_size recognises kinds that PACK_unpackto refuses, such as 0x46, so a mismatch here
    // returns null.
    if (PACK_unpackto(data, size, out, unpackedSize) != unpackedSize) {
      FILESYS_free(out);
      return nullptr;
    }
  } else if (size) {
    std::memcpy(out, data, size);
  }
  // The extra zero bytes follow the member and are not counted in length.
  std::memset(out + outSize, 0, static_cast<size_t>(extra));
  if (length) *length = static_cast<int32_t>(outSize);
  return out;
}

CPreloadedArchive::~CPreloadedArchive() { Free(); }

const char* CPreloadedArchive::Load(const char* path, uint32_t flags) {
  Free();
  if (!path) return nullptr;
  image = static_cast<uint8_t*>(FILELOC_loadpacklen(path, flags | kImageFlags, &imageSize));
  if (image) name = path;
  // Points past the path's terminator even when loading failed, so success must be judged by the
  // image.
  return path + std::strlen(path) + 1;
}

int CPreloadedArchive::Free() {
  name = kEmptyName;
  if (!image) return 0;
  // At the process's end the heap's exit handler may have ended the heap
  // already; the image went with it, as operator delete would leave it.
  if (!MEM_isheapmemory(image) || MEM_heapexists(0)) FILESYS_free(image);
  image = nullptr;
  imageSize = 0;
  return 1;
}

const uint8_t* CPreloadedArchive::MemberData(const char* member, uint32_t* size) const {
  if (!image || !member) return nullptr;
  return BIGF_databyname(image, static_cast<size_t>(imageSize), forwardSlashes(member).c_str(), size);
}

bool CPreloadedArchive::HasMember(const char* member) const {
  uint32_t size;
  return MemberData(member, &size) != nullptr;
}

void* CPreloadedArchive::LoadMember(const char* member, uint32_t flags) const {
  uint32_t size = 0;
  const uint8_t* data = MemberData(member, &size);
  return data ? FILELOC_copymember(data, size, member, flags, 0, nullptr) : nullptr;
}
