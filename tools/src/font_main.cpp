// gelvaro-font: writes bitmap fonts (".ffn") from a text description
// (font_tool.h), writes the built-in font, and measures texts.
//
//   gelvaro-font build [--wide] DESCRIPTION OUTPUT.ffn
//   gelvaro-font builtin OUTPUT.ffn
//   gelvaro-font measure FILE.ffn TEXT
//   gelvaro-font preview FILE.ffn|builtin TEXT OUTPUT.png   (the text drawn four times enlarged)
#include <cstdio>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "font_tool.h"
#include "platform/image/font.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: gelvaro-font build [--wide] DESCRIPTION OUTPUT.ffn\n"
               "       gelvaro-font builtin OUTPUT.ffn\n"
               "       gelvaro-font measure FILE.ffn TEXT\n"
               "       gelvaro-font preview FILE.ffn|builtin TEXT OUTPUT.png\n");
  return 2;
}

constexpr int kPreviewScale = 4;

int fail(const std::string& message) {
  std::fprintf(stderr, "gelvaro-font: %s\n", message.c_str());
  return 1;
}

// A checked font file in 4-byte aligned storage, as the reader needs; false
// (said on stderr) when it cannot be read or is not a font.
bool loadFont(const std::string& path, std::vector<uint32_t>* image) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::readFile(path, &bytes, &error)) {
    fail(error);
    return false;
  }
  image->assign((bytes.size() + 3) / 4, 0);
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(image->data()));
  if (FONT_check(image->data(), bytes.size())) return true;
  fail(path + ": not a font, or a damaged one");
  return false;
}

int preview(const std::string& path, const std::string& text, const std::string& output) {
  std::vector<uint32_t> image;
  Font* font = path == "builtin" ? FONT_builtin() : nullptr;
  if (!font && loadFont(path, &image)) font = reinterpret_cast<Font*>(image.data());
  if (!font) return 1;
  std::string error;
  return tools::renderText(font, text, kPreviewScale, output, error) ? 0 : fail(error);
}

int measure(const std::string& path, const std::string& text) {
  std::vector<uint32_t> image;
  if (!loadFont(path, &image)) return 1;
  float left, top, width, height;
  FONT_measure(reinterpret_cast<const Font*>(image.data()), text.c_str(), &left, &top, &width, &height);
  std::printf("%g %g %g %g\n", static_cast<double>(left), static_cast<double>(top), static_cast<double>(width),
              static_cast<double>(height));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tools::start();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "builtin") {
    const Font* font = FONT_builtin();
    if (!font) return fail("the built-in font cannot be made");
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(font);
    std::string error;
    return tools::writeFile(args[1], std::vector<uint8_t>(bytes, bytes + font->size), &error) ? 0 : fail(error);
  }
  if (args.size() == 3 && args[0] == "measure") return measure(args[1], args[2]);
  if (args.size() == 4 && args[0] == "preview") return preview(args[1], args[2], args[3]);
  if (args.empty() || args[0] != "build") return usage();
  args.erase(args.begin());
  const bool wide = !args.empty() && args[0] == "--wide";
  if (wide) args.erase(args.begin());
  if (args.size() != 2) return usage();
  std::vector<uint8_t> font;
  std::string error;
  if (!tools::buildFont(args[0], wide, &font, error)) return fail(error);
  return tools::writeFile(args[1], font, &error) ? 0 : fail(error);
}
