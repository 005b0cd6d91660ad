#include "platform/shape_pack.h"

#include "platform/print.h"

// PENDING: the packed-data unpacker of the file branch.
int64_t SHAPE_packedlength(const Shape*) { return 0; }

Shape* SHAPE_unpackstream(const Shape* shape) {
  PRINT_error("SHAPE_unpack - packed shape $%02x\n", shape->code());
  return nullptr;
}

bool SHAPE_checkpacked(const Shape*, const uint8_t*, size_t) { return false; }
