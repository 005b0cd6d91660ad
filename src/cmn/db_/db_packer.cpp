/*
 * Copies a fixed list of tables out of the engine as images laid end to end, compresses them into
 * one block, and later puts them back from it. Packing makes two passes: the first measures each
 * image and fills the directory, the second copies to the offsets found. Block and directory share
 * one state and belong together, so a new pack drops the old block before rewriting the directory.
 * Unpacking checks one against the other before it touches a table.
 */
#include "cmn/db_/db_packer.h"

#include <cstring>

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_table.h"
#include "platform/files/pack.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "tdb/status.h"
#include "tdb/table_image.h"

namespace {

// The order here fixes the order of the images and of the directory, and the same index picks the
// name for the debug prints.
constexpr const char* PACK_NAMES[] = {
    "CARE", "CGAI", "CPAI", "CPBT", "CTEA", "DGAI", "DPAI", "DPBT", "AREN", "ETST", "FREE", "OPTS", "PLAY",
    "ROST", "RULE", "STAT", "TEAM", "TWKS", "UNLO", "GMDA", "GMHF", "LARE", "LAWA", "LCAT", "LCPT", "LCTT",
    "LDP_", "LFRE", "LGAI", "LGPS", "LGST", "LNWS", "LOPT", "LPAI", "LPLA", "LPPS", "LPSS", "LPRA", "LRBT",
    "LRGA", "LRPA", "LROS", "LRUL", "LSCH", "LSTA", "LTEA", "LTPS", "LTRA", "LTSK", "LTSS", "LTST", "LTWK"};
constexpr size_t PACK_COUNT = sizeof(PACK_NAMES) / sizeof(PACK_NAMES[0]);
static_assert(PACK_COUNT == 52);

struct PackList {
  TdbCode codes[PACK_COUNT];
  constexpr PackList() : codes() {
    for (size_t i = 0; i < PACK_COUNT; ++i) codes[i] = TDB_StoredCode(std::string_view(PACK_NAMES[i]));
  }
};
constexpr PackList PACK_LIST;

struct DirectoryEntry {
  uint32_t code;
  int32_t slot;
  uint32_t offset;
  uint32_t size;
};
static_assert(sizeof(DirectoryEntry) == 16);

constexpr uint32_t BLOCK_FLAGS = 0x100;

// held is set only once block, sizes and directory are complete. The directory is left behind on
// release and means nothing while held is false.
struct {
  uint8_t* block = nullptr;
  uint32_t blockSize = 0;
  uint32_t rawSize = 0;
  bool held = false;
  DirectoryEntry directory[PACK_COUNT] = {};
} packer;

// Leaves rawSize alone, so RawSize still reports the last pack after the block is gone.
void releaseBlock() {
  MEM_free(packer.block);
  packer.block = nullptr;
  packer.blockSize = 0;
  packer.held = false;
}

}  // namespace

std::span<const TdbCode> dbPacker_PackList() { return PACK_LIST.codes; }

void dbPacker_Reset() {
  releaseBlock();
  packer.rawSize = 0;
}

bool dbPacker::HasBlock() { return packer.held; }
uint32_t dbPacker::BlockSize() { return packer.held ? packer.blockSize : 0; }
uint32_t dbPacker::RawSize() { return packer.rawSize; }
uint32_t dbPacker::TableCount() { return packer.held ? uint32_t(PACK_COUNT) : 0; }
std::span<uint8_t> dbPacker::BlockBytes() { return {packer.block, packer.held ? packer.blockSize : 0}; }

bool dbPacker::PackTables() {
  if (packer.held) releaseBlock();
  // 64 bits wide, so adding 52 sizes of 32 bits cannot wrap before the limit check.
  uint64_t total = 0;
  for (size_t i = 0; i < PACK_COUNT; ++i) {
    const dbTable* table = dbTable_FindStored(PACK_LIST.codes[i]);
    uint32_t size = 0;
    if (!table || TDB_CopyTableImage(table->GetSlot(), table->GetCode(), nullptr, 0, &size) != TDB_OK) {
      PRINT_print(PRINT_DATABASE, "dbPacker::PackTables - table %s is not registered\n", PACK_NAMES[i]);
      return false;
    }
    packer.directory[i] = DirectoryEntry{table->GetCode(), table->GetSlot(), uint32_t(total), size};
    total += size;
  }
  // The limit of 1073741823 bytes keeps the total inside int32_t. It also refuses any total at
  // which an offset above would have been cut to 32 bits.
  if (total > uint64_t(INT32_MAX) / 2) {
    PRINT_print(PRINT_DATABASE, "dbPacker::PackTables - %llu bytes are too many to pack\n", (unsigned long long)total);
    return false;
  }
  const int32_t rawSize = int32_t(total);
  // The packed form of data that does not compress is larger than the data:
  // the work buffer takes the packer's worst case.
  const int32_t workSize = int32_t(PACK_bound(size_t(rawSize)));
  uint8_t* raw = static_cast<uint8_t*>(NSMEM_alloc("PackTables raw", rawSize ? rawSize : 1, 0));
  uint8_t* work = static_cast<uint8_t*>(NSMEM_alloc("temp buffer", workSize, 0));
  bool ok = raw && work;
  for (size_t i = 0; ok && i < PACK_COUNT; ++i) {
    const DirectoryEntry& entry = packer.directory[i];
    uint32_t size = 0;
    // The size must equal the measured one, or the image would no longer match its place in the
    // directory.
    ok = TDB_CopyTableImage(entry.slot, entry.code, raw + entry.offset, entry.size, &size) == TDB_OK &&
         size == entry.size;
  }
  const int32_t packed = ok ? PACK_pack(raw, rawSize, work, true) : 0;
  // block is null up to here, so a failed copy, pack or allocation ends in the branch that prints
  // and holds nothing.
  if (packed > 0) packer.block = static_cast<uint8_t*>(NSMEM_alloc("Compressed PackTables", packed, BLOCK_FLAGS));
  if (packer.block) {
    std::memcpy(packer.block, work, size_t(packed));
    packer.blockSize = uint32_t(packed);
    packer.rawSize = uint32_t(rawSize);
    packer.held = true;
  } else {
    PRINT_print(PRINT_DATABASE, "dbPacker::PackTables - the %d bytes of the tables could not be packed\n", rawSize);
  }
  MEM_free(work);
  MEM_free(raw);
  return packer.held;
}

bool dbPacker::UnpackTables() {
  if (!packer.held) return true;
  const uint32_t unpacked = PACK_size(packer.block, packer.blockSize);
  // The directory must lie inside the unpacked bytes, table after table.
  uint64_t expected = 0;
  // Images of 100 and 40 bytes need offsets 0 and 100 and give 140. One wrong offset sets
  // UINT64_MAX, which no 32-bit offset or size equals, so the mismatch lasts to the check below.
  for (const DirectoryEntry& entry : packer.directory) {
    if (entry.offset != expected) expected = UINT64_MAX;
    if (expected != UINT64_MAX) expected += entry.size;
  }
  if (unpacked == 0 || expected != unpacked) {
    PRINT_print(PRINT_DATABASE, "dbPacker::UnpackTables - the block unpacks to %u bytes, the tables need %llu: kept\n",
                unpacked, (unsigned long long)expected);
    return false;
  }
  // Unpacks into a scratch buffer first, so a block that fails here has changed no table.
  uint8_t* raw = static_cast<uint8_t*>(NSMEM_alloc("UnpackTables", int32_t(unpacked), 0));
  if (!raw || PACK_unpackto(packer.block, packer.blockSize, raw, unpacked) != unpacked) {
    PRINT_print(PRINT_DATABASE, "dbPacker::UnpackTables - the block does not unpack to its %u bytes: kept\n", unpacked);
    MEM_free(raw);
    return false;
  }
  bool ok = true;
  for (size_t i = 0; i < PACK_COUNT; ++i) {
    const DirectoryEntry& entry = packer.directory[i];
    // A failure does not end the loop, so the tables after it still go back. The block is then
    // kept whole, and the next call puts all of them again.
    const int status = TDB_PutTableImage(entry.slot, entry.code, raw + entry.offset, entry.size, true);
    if (status != TDB_OK) {
      PRINT_print(PRINT_DATABASE, "dbPacker::UnpackTables - table %s did not go back (status %d)\n", PACK_NAMES[i],
                  status);
      ok = false;
    }
  }
  MEM_free(raw);
  // A table that did not go back keeps the block, so a later open can try again.
  if (ok) releaseBlock();
  return ok;
}
