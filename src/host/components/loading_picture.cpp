/*
 * Loads a binary PPM picture from disk and unpacks it into one 32-bit word per pixel. readPpm
 * resolves and opens the path, reads the bytes into memory and hands them to parsePpm, which walks
 * them with a single ByteCursor in file order: magic, three header numbers, one separator byte,
 * pixels. A refusal is logged through componentLog and returned as false; the caller's outputs are
 * written after the last check has passed, so a refused picture leaves them as they were.
 */
#include "host/components/loading_picture.h"

#include <cctype>

#include "host/components/page_bridge.h"
#include "host/files/file.h"
#include "host/files/file_path.h"
#include "platform/runtime/byte_cursor.h"

namespace host {

namespace {

// Leaves room for the largest picture parsePpm takes: 4096 x 4096 x 3 is 50331648 bytes, and this
// is 67108864.
constexpr int64_t kLargestFile = 64 << 20;

// Skips whitespace and header comments.
void skipSpace(ByteCursor& cursor) {
  while (const uint8_t* next = cursor.peek(1)) {
    if (*next == '#') {
      while (const uint8_t* c = cursor.peek(1)) {
        cursor.skip(1);
        if (*c == '\n') break;
      }
    } else if (std::isspace(*next)) {
      cursor.skip(1);
    } else {
      return;
    }
  }
}

// A decimal number of at most 5 digits after whitespace; -1 when there is none.
int number(ByteCursor& cursor) {
  skipSpace(cursor);
  int value = -1;
  // Five digits cannot overflow an int. A sixth is caught by the peek after the loop: "123456"
  // gives 12345, then sees the 6 and returns -1.
  for (int digits = 0; digits < 5; ++digits) {
    const uint8_t* c = cursor.peek(1);
    if (!c || !std::isdigit(*c)) break;
    cursor.skip(1);
    value = (value < 0 ? 0 : value * 10) + (*c - '0');
  }
  const uint8_t* after = cursor.peek(1);
  return after && std::isdigit(*after) ? -1 : value;
}

}  // namespace

bool parsePpm(const uint8_t* bytes, size_t size, std::vector<uint32_t>* pixels, int* width, int* height) {
  ByteCursor cursor(bytes, size);
  const uint8_t* magic = cursor.take(2);
  if (!magic || magic[0] != 'P' || magic[1] != '6') {
    componentLog("parsePpm - not a binary PPM (no \"P6\" at offset 0)\n");
    return false;
  }
  // Declarators are initialised left to right, so the three calls read width, height and largest
  // value in file order.
  const int w = number(cursor), h = number(cursor), largest = number(cursor);
  if (w <= 0 || h <= 0 || w > kLargestPictureSide || h > kLargestPictureSide || largest != 255) {
    componentLog("parsePpm - sides %d x %d and largest value %d refused (sides 1 to %d, value 255)\n", w, h, largest,
                 kLargestPictureSide);
    return false;
  }
  // Takes exactly one byte: skipSpace here could swallow first pixels that happen to equal a blank
  // or '#'.
  const uint8_t* separator = cursor.take(1);
  if (!separator || !std::isspace(*separator)) {
    componentLog("parsePpm - no whitespace after the header at offset %zu\n", cursor.position());
    return false;
  }
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  const uint8_t* rgb = cursor.take(3 * count);
  if (!rgb) {
    componentLog("parsePpm - %zu pixel bytes wanted at offset %zu, %zu there\n", 3 * count, cursor.position(),
                 cursor.remaining());
    return false;
  }
  pixels->resize(count);
  for (size_t i = 0; i < count; ++i)
    (*pixels)[i] = static_cast<uint32_t>(rgb[3 * i]) << 16 | static_cast<uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  *width = w;
  *height = h;
  return true;
}

bool readPpm(const std::string& file, std::vector<uint32_t>* pixels, int* width, int* height) {
  std::string resolved;
  const int descriptor = resolvePath(file.c_str(), &resolved) ? openFile(resolved, {}) : -1;
  if (descriptor < 0) {
    componentLog("readPpm - cannot open %s\n", file.c_str());
    return false;
  }
  const int64_t size = fileSize(descriptor);
  // A size out of range leaves the vector empty, which the next line treats as a failed read.
  std::vector<uint8_t> bytes(size > 0 && size <= kLargestFile ? static_cast<size_t>(size) : 0);
  const bool read = !bytes.empty() && readFileAt(descriptor, bytes.data(), bytes.size(), 0) == size;
  closeFile(descriptor);
  if (!read) {
    componentLog("readPpm - %s cannot be read whole (1 byte to 64 MiB)\n", file.c_str());
    return false;
  }
  return parsePpm(bytes.data(), bytes.size(), pixels, width, height);
}

}  // namespace host
