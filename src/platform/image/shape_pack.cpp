/*
 * Packs the pixels of a shape into one compressed stream and expands them again. SHAPE_checkpacked
 * is the gate: it walks a stream within the bytes available, whereas the length and unpack
 * functions pass a practically unlimited bound, so they need a shape that it has accepted or that
 * SHAPE_packstream made.
 */
#include "platform/image/shape_pack.h"

#include <cstdint>

#include "platform/files/pack.h"
#include "platform/runtime/print.h"

namespace {

// type() leaves out the packed bit, so this is the size after expansion, mips included.
int64_t unpackedBytes(const Shape* shape) {
  return SHAPE_imagebytes(shape->type(), shape->width, shape->height, shape->mips());
}

// A stream of a checked shape ends at its end code: the walk and the
// unpacker stop there whatever bound they are given.
constexpr size_t kCheckedStream = INT32_MAX;

}  // namespace

bool SHAPE_checkpacked(const Shape* shape, const uint8_t* data, size_t available) {
  // Shapes are packed with the 3-byte header: their pixels stay below 16 MB.
  if (available < PACK_HEADER_SHORT || (data[0] != 0x10 && data[0] != 0x11) || data[1] != 0xFB) {
    PRINT_error("SHAPE_checkpacked - no packed header\n");
    return false;
  }
  size_t length = 0;
  uint32_t size = LZPACK_sizeraw(data, available, &length);
  // A length of 0 means that the walk failed. The size must match exactly, because
  // SHAPE_unpackstream allots that many bytes and refuses any other result.
  if (length == 0 || int64_t{size} != unpackedBytes(shape)) {
    PRINT_error("SHAPE_checkpacked - packed stream of %u bytes for %lld bytes of pixels\n", size,
                static_cast<long long>(unpackedBytes(shape)));
    return false;
  }
  return true;
}

int64_t SHAPE_packedlength(const Shape* shape) {
  size_t length = 0;
  LZPACK_sizeraw(SHAPE_pixels(shape), kCheckedStream, &length);
  return static_cast<int64_t>(length);
}

Shape* SHAPE_unpackstream(const Shape* shape) {
  const int64_t data = unpackedBytes(shape);
  Shape* result = SHAPE_newfrom("SHAPE_unpack", "unShp", shape, data);
  if (!result) return nullptr;
  result->setType(shape->type());
  size_t consumed = 0;
  if (int64_t{PACK_decode(SHAPE_pixels(result), static_cast<size_t>(data), SHAPE_pixels(shape), kCheckedStream,
                          &consumed)} != data) {
    PRINT_error("SHAPE_unpack - packed pixels of shape $%02x refused\n", shape->code());
    SHAPE_free(result);
    return nullptr;
  }
  return result;
}

Shape* SHAPE_packstream(const Shape* shape) {
  const int64_t data = unpackedBytes(shape);
  // The limit is tested while the size is still 64 bits wide, before the casts for the packer.
  if ((shape->code() & SHAPE_PACKED) || data >= PACK_LONG_LENGTH) {
    PRINT_error("SHAPE_packstream - shape $%02x of %lld bytes cannot be packed\n", shape->code(),
                static_cast<long long>(data));
    return nullptr;
  }
  const int64_t bound = static_cast<int64_t>(PACK_bound(static_cast<size_t>(data)));
  // Room for the longest stream; the attachments then move up behind the real one.
  Shape* result = SHAPE_newfrom("SHAPE_packstream", "packed", shape, bound);
  if (!result) return nullptr;
  result->setType(shape->code() | SHAPE_PACKED);
  int32_t packed = PACK_pack(SHAPE_pixels(shape), static_cast<int32_t>(data), SHAPE_pixels(result), true);
  if (packed <= 0) {
    PRINT_error("SHAPE_packstream - packer refused\n");
    SHAPE_free(result);
    return nullptr;
  }
  // The offset counts the 16-byte shape header plus the bytes really packed.
  SHAPE_copyattachments(result, 16 + packed, shape);
  return result;
}
