/*
 * Validates shape files held in memory, looks shapes up in them and writes new ones. FSH_check
 * reads header and directory through a bounded cursor, then hands each entry to SHAPE_check, which
 * walks the chain from the pixels through the attachments. The lookups test the index but follow
 * the stored offsets as they are, so they need an image that has passed FSH_check. FSH_write lays
 * out the offsets first and fills the buffer afterwards, so the same call can be used to ask for
 * the size.
 */
#include "platform/image/shape_file.h"

#include <cstring>
#include <vector>

#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"
#include "platform/image/shape_pack.h"

namespace {

constexpr char kMagic[4] = {'S', 'H', 'P', 'I'};

int64_t align16(int64_t offset) { return (offset + 15) & ~int64_t{15}; }

// Copies the bytes so that the address needs no alignment; the value is taken in the host's byte
// order.
uint32_t word32At(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

// Header bytes an attachment needs before its length can be read.
size_t headerBytes(uint8_t code) {
  if (SHAPE_ispalettecode(code)) return 16;
  switch (code) {
    case SHAPE_BLOCK_TEXT:
    case SHAPE_BLOCK_RECORDS: return 8;
    case SHAPE_BLOCK_LABEL: return 4;
    case SHAPE_BLOCK_INFO: return 16;
    default: return 0;
  }
}

// Data kept at an offset (flag 0x1000): the u32 at 16 must point inside.
bool dataRange(ByteCursor& cursor, size_t block, const Shape* header, int64_t length, size_t* start) {
  *start = block + 16;
  // The stored offset counts from the block, not from the image: in a block at 64, a value of 32
  // puts the data at 96, where it would start at 80 without the flag.
  if (header->flags & SHAPE_FLAG_DATA_OFFSET) {
    if (!cursor.seek(block + 16)) return false;
    uint32_t at = cursor.le32();
    if (!cursor.ok()) return false;
    *start = block + at;
  }
  return cursor.seek(*start) && cursor.skip(static_cast<size_t>(length));
}

bool checkImage(ByteCursor& cursor, const uint8_t* image, size_t offset, const char* caller) {
  const Shape* shape = reinterpret_cast<const Shape*>(image + offset);
  const int code = shape->code();
  if (SHAPE_typebits(code) == 0) {
    PRINT_error("%s - unknown shape type $%02x at offset %zu\n", caller, code, offset);
    return false;
  }
  if (shape->width < 1 || shape->height < 1) {
    PRINT_error("%s - shape of %d x %d at offset %zu\n", caller, shape->width, shape->height, offset);
    return false;
  }
  // The mip field counts the levels after the first. A 4 x 4 shape goes 4, 2, 1, so 2 is the
  // largest value accepted.
  if (shape->mips() >= SHAPE_levelcount(shape)) {
    PRINT_error("%s - %d mip levels below 1 x 1 at offset %zu\n", caller, shape->mips(), offset);
    return false;
  }
  size_t data = 0;
  if (code & SHAPE_PACKED) {
    // The header does not give the packed length, so the range test covers just the start of the
    // stream, and SHAPE_checkpacked walks it within the bytes left in the image.
    if (!dataRange(cursor, offset, shape, 0, &data) ||
        !SHAPE_checkpacked(shape, image + data, cursor.size() - data)) {
      PRINT_error("%s - packed pixel data of offset %zu not readable\n", caller, offset);
      return false;
    }
    return true;
  }
  if (!dataRange(cursor, offset, shape, SHAPE_datasize(shape), &data)) {
    PRINT_error("%s - pixel data of the shape at offset %zu runs past the end\n", caller, offset);
    return false;
  }
  return true;
}

bool checkAttachment(ByteCursor& cursor, const uint8_t* image, size_t block, const char* caller) {
  const uint8_t code = image[block];
  const size_t header = headerBytes(code);
  if (header == 0) {
    PRINT_error("%s - unknown block $%02x at offset %zu\n", caller, code, block);
    return false;
  }
  if (!cursor.seek(block) || !cursor.skip(header)) {
    PRINT_error("%s - block $%02x at offset %zu runs past the end\n", caller, code, block);
    return false;
  }
  if (code == SHAPE_BLOCK_LABEL) {
    // The cursor stands behind the 4 header bytes, so this looks for the terminator of the text
    // that follows.
    if (!cursor.cstring()) {
      PRINT_error("%s - label at offset %zu has no end\n", caller, block);
      return false;
    }
    return true;
  }
  const Shape* header16 = reinterpret_cast<const Shape*>(image + block);
  int64_t length = SHAPE_blocklength(header16);
  size_t start = 0;
  // A palette's length includes its 16-byte header, which dataRange steps over by itself: 1040
  // leaves 1024 bytes of entries. The other blocks are measured from their first byte.
  bool fits = SHAPE_ispalettecode(code) ? dataRange(cursor, block, header16, length - 16, &start)
                                        : cursor.seek(block) && cursor.skip(static_cast<size_t>(length));
  if (!fits) {
    PRINT_error("%s - block $%02x at offset %zu runs past the end\n", caller, code, block);
    return false;
  }
  return true;
}

const uint8_t* bytesOf(const void* file) { return static_cast<const uint8_t*>(file); }

const uint8_t* directoryEntry(const void* file, uint32_t index) {
  return bytesOf(file) + FSH_HEADER_BYTES + size_t{index} * FSH_ENTRY_BYTES;
}

uint32_t entryOffset(const void* file, uint32_t index) { return word32At(directoryEntry(file, index) + 4); }

}  // namespace

bool SHAPE_check(const uint8_t* image, size_t size, size_t offset, const char* caller) {
  ByteCursor cursor(image, size);
  // The address itself is tested, not just the offset, because the header is read through a Shape
  // pointer.
  if ((reinterpret_cast<uintptr_t>(image) + offset) % 4 != 0 || !cursor.seek(offset) || !cursor.skip(16)) {
    PRINT_error("%s - no shape header at offset %zu\n", caller, offset);
    return false;
  }
  if (!checkImage(cursor, image, offset, caller)) return false;
  size_t block = offset;
  uint32_t next = reinterpret_cast<const Shape*>(image + offset)->next();
  while (next != 0) {
    // The order keeps the unsigned subtraction from wrapping: next is known to fit before it is
    // subtracted. With size 100 and block 64, a next of 32 leaves the 4 bytes needed; 36 leaves
    // none and is refused.
    if (next % 4 != 0 || next > size - block || size - block - next < 4) {
      PRINT_error("%s - chain of the shape at offset %zu leaves the image\n", caller, offset);
      return false;
    }
    block += next;
    if (!checkAttachment(cursor, image, block, caller)) return false;
    // The upper 24 bits hold the distance to the next block. It is unsigned and 0 ends the loop,
    // so the walk moves forward and must end.
    next = word32At(image + block) >> 8;
  }
  return true;
}

bool FSH_check(const void* image, size_t size) {
  ByteCursor cursor(image, size);
  const uint8_t* magic = cursor.take(4);
  uint32_t total = cursor.le32();
  uint32_t count = cursor.le32();
  if (!cursor.ok() || std::memcmp(magic, kMagic, 4) != 0) {
    PRINT_error("FSH_check - not a shape file\n");
    return false;
  }
  // Bytes after total are allowed but ignored: entries are checked against total, not size.
  if (total > size || total < FSH_HEADER_BYTES) {
    PRINT_error("FSH_check - file size %u does not match the %zu bytes read\n", total, size);
    return false;
  }
  // Dividing avoids the overflow of count times 8: 0x20000000 entries would give 0 in 32 bits. A
  // total of 48 has room for (48 - 16) / 8 = 4 entries.
  if (count > (total - FSH_HEADER_BYTES) / FSH_ENTRY_BYTES) {
    PRINT_error("FSH_check - directory of %u entries larger than the file\n", count);
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    if (!SHAPE_check(bytesOf(image), total, entryOffset(image, i), "FSH_check")) return false;
  }
  return true;
}

int FSH_count(const void* file) { return static_cast<int>(word32At(bytesOf(file) + 8)); }

const Shape* FSH_entry(const void* file, int index) {
  if (index < 0 || index >= FSH_count(file)) return nullptr;
  return reinterpret_cast<const Shape*>(bytesOf(file) + entryOffset(file, static_cast<uint32_t>(index)));
}

int SHAPE_entryname(const void* file, int index, char* out) {
  if (index < 0 || index >= FSH_count(file)) return 0;
  std::memcpy(out, directoryEntry(file, static_cast<uint32_t>(index)), 4);
  out[4] = '\0';
  return 1;
}

const Shape* SHAPE_findbyname(const void* file, const char* name) {
  for (int i = 0; i < FSH_count(file); ++i) {
    const Shape* shape = FSH_entry(file, i);
    const char* label = SHAPE_findlabel(shape);
    char entryName[5];
    SHAPE_entryname(file, i, entryName);
    if (std::strcmp(label ? label : entryName, name) == 0) return shape;
  }
  return nullptr;
}

int64_t FSH_write(const FshEntry* entries, int count, const char* directoryId, uint8_t* out, int64_t capacity) {
  int64_t size = align16(FSH_HEADER_BYTES + int64_t{count} * FSH_ENTRY_BYTES);
  std::vector<int64_t> offsets(static_cast<size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) {
    // Two entries give a directory that ends at 32, so the first shape lies there. If its chain is
    // 100 bytes long it ends at 132, and the second starts at 144.
    offsets[i] = align16(size);
    size = offsets[i] + SHAPE_chainsize(entries[i].shape);
  }
  if (!out || capacity < size) return size;
  // Leaves zeros in the alignment gaps between the shapes.
  std::memset(out, 0, static_cast<size_t>(size));
  const uint32_t header[3] = {0, static_cast<uint32_t>(size), static_cast<uint32_t>(count)};
  std::memcpy(out, kMagic, 4);
  std::memcpy(out + 4, header + 1, 8);
  std::memcpy(out + 12, directoryId, 4);
  for (int i = 0; i < count; ++i) {
    uint8_t* entry = out + FSH_HEADER_BYTES + i * FSH_ENTRY_BYTES;
    std::memcpy(entry, entries[i].name, 4);
    uint32_t offset = static_cast<uint32_t>(offsets[i]);
    std::memcpy(entry + 4, &offset, 4);
    SHAPE_copyto(out + offsets[i], entries[i].shape);
  }
  return size;
}
