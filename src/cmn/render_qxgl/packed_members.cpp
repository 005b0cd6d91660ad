/*
 * Checks that an archive image holds the expected number of members, then finds each wanted one by
 * a piece of its name, reads its unpacked length and unpacks it into a heap block of its own. The
 * work is all or nothing: a failure at one member also frees the blocks filled before it, so a
 * caller sees either a full set or null blocks.
 */
#include "cmn/render_qxgl/packed_members.h"

#include <cstring>

#include "platform/files/bigfile.h"
#include "platform/files/pack.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kNameBytes = 256;
// No member of these archives comes near this; a header asking for more is refused.
constexpr uint32_t kLargestMember = 64u << 20;

void FreeAll(PackedMember* members, int count) {
  for (int i = 0; i < count; ++i) {
    if (members[i].block) MEM_free(members[i].block);
    members[i].block = nullptr;
    members[i].size = 0;
  }
}

// The first member whose name holds the piece; its bytes inside the image.
const uint8_t* FindByPiece(const uint8_t* image, size_t size, int members, const char* piece, uint32_t* length) {
  char name[kNameBytes];
  for (int i = 0; i < members; ++i) {
    if (!BIGF_namebyindex(image, size, i, name, sizeof name) || !std::strstr(name, piece)) continue;
    return BIGF_databyindex(image, size, i, length);
  }
  return nullptr;
}

}  // namespace

bool RENDER_UnpackMembers(const void* archive, size_t archiveSize, PackedMember* members, int count, const char* tag,
                          const char* caller) {
  // Clearing the outputs before the first check lets FreeAll run at whichever member fails:
  // entries not yet reached are null and are skipped.
  for (int i = 0; i < count; ++i) members[i].block = nullptr, members[i].size = 0;
  const auto* image = static_cast<const uint8_t*>(archive);
  const int64_t held = image ? BIGF_entries(image, archiveSize) : -1;
  if (held != count) {
    PRINT_print(PRINT_FILE, "%s - the archive holds %lld members, not %d\n", caller, static_cast<long long>(held),
                count);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    PackedMember& member = members[i];
    uint32_t packedSize = 0;
    const uint8_t* packed = FindByPiece(image, archiveSize, count, member.contains, &packedSize);
    const uint32_t size = packed ? PACK_unpackedlength(packed, packedSize) : 0;
    // A missing member gives size 0 and so shares this exit with one whose header yields no
    // length.
    if (size == 0 || size > kLargestMember) {
      PRINT_print(PRINT_FILE, "%s - no packed member '%s' (%u bytes unpacked)\n", caller, member.contains, size);
      FreeAll(members, count);
      return false;
    }
    // The block is stored in the member before unpacking, so that FreeAll also releases it when
    // the unpacked length differs.
    member.block = MEM_alloc(tag, static_cast<int32_t>(size), member.flags);
    if (!member.block || PACK_unpack(packed, packedSize, member.block, size) != size) {
      PRINT_print(PRINT_FILE, "%s - member '%s' did not unpack\n", caller, member.contains);
      FreeAll(members, count);
      return false;
    }
    member.size = static_cast<int32_t>(size);
  }
  return true;
}
