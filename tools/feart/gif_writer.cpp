/*
 * Maps the pixels to palette indices, then lets giflib write the frame through a callback that
 * appends to the caller's vector; BuildGif feeds this from a text picture. The checks on size and
 * colour count run before the output is cleared, so a picture they refuse leaves the old bytes in
 * place. A failure inside giflib can leave part of a file there.
 */
#include "feart/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <map>

#include "picture_tool.h"
#include "platform/image/shape.h"

namespace feart {

namespace {

// giflib hands back the vector given to EGifOpen as UserData; returning the full count tells it
// that the write succeeded.
int appendBytes(GifFileType* file, const GifByteType* bytes, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
  out->insert(out->end(), bytes, bytes + count);
  return count;
}

}  // namespace

bool EncodeGif(int width, int height, const std::vector<uint32_t>& pixels, std::vector<uint8_t>* out,
               std::string* error) {
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    *error = "the picture is empty, too large or its pixels do not fill it";
    return false;
  }
  // Index 0 is the transparent colour; the others in order of first use.
  std::map<uint32_t, int> index;
  std::vector<GifColorType> colours = {{0, 0, 0}};
  std::vector<GifByteType> indexed(pixels.size());
  for (size_t n = 0; n < pixels.size(); ++n) {
    const uint32_t pixel = pixels[n];
    if ((pixel >> 24) == 0) continue;
    // Dropping alpha makes a half-transparent pixel opaque, and pixels that differ only in alpha
    // share an entry.
    const uint32_t rgb = pixel & 0xFFFFFF;
    auto found = index.find(rgb);
    if (found == index.end()) {
      // The size includes the transparent entry, so 256 here means that 255 real colours are
      // already placed.
      if (colours.size() == 256) {
        *error = "more than 255 colours";
        return false;
      }
      found = index.emplace(rgb, static_cast<int>(colours.size())).first;
      colours.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                         static_cast<GifByteType>(rgb)});
    }
    indexed[n] = static_cast<GifByteType>(found->second);
  }
  // A colour table's length is a power of two, here at least 2: five entries need 3 bits and are
  // padded to eight. GifMakeMapObject refuses other lengths.
  int bits = 1;
  while ((1u << bits) < colours.size()) ++bits;
  colours.resize(size_t{1} << bits, GifColorType{0, 0, 0});
  out->clear();
  int status = 0;
  GifFileType* file = EGifOpen(out, appendBytes, &status);
  if (!file) {
    *error = GifErrorString(status);
    return false;
  }
  // Has to precede EGifPutScreenDesc, which writes the signature.
  EGifSetGifVersion(file, true);  // the transparent colour is an 89a extension
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
  GraphicsControlBlock control{};
  control.TransparentColor = 0;
  control.DisposalMode = DISPOSAL_UNSPECIFIED;
  GifByteType extension[4];
  const size_t extensionLength = EGifGCBToExtension(&control, extension);
  bool ok = map && EGifPutScreenDesc(file, width, height, bits, 0, map) == GIF_OK &&
            EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength), extension) == GIF_OK &&
            EGifPutImageDesc(file, 0, 0, width, height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < height; ++y)
    ok = EGifPutLine(file, indexed.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width) == GIF_OK;
  if (!ok) *error = GifErrorString(file->Error);
  GifFreeMapObject(map);
  // Closing writes the trailer and frees the file, so it also runs after a failure; the earlier
  // message is then kept.
  if (EGifCloseFile(file, &status) != GIF_OK && ok) {
    *error = GifErrorString(status);
    ok = false;
  }
  return ok;
}

bool BuildGif(const std::filesystem::path& picture, std::vector<uint8_t>* out, std::string* error) {
  std::string message;
  Shape* shape = tools::readTextPicture(picture, message);
  if (!shape) {
    *error = message;
    return false;
  }
  std::vector<uint32_t> pixels;
  for (int y = 0; y < shape->height; ++y)
    for (int x = 0; x < shape->width; ++x) pixels.push_back(SHAPE_getpixel(shape, x, y, 0));
  // Copied because the shape is freed before the encoding.
  const int width = shape->width, height = shape->height;
  SHAPE_free(shape);
  if (EncodeGif(width, height, pixels, out, error)) return true;
  *error = picture.string() + ": " + *error;
  return false;
}

}  // namespace feart
