#pragma once
// The shape tool's work: pictures read into 8888 shapes (PNG through
// libpng, or text pictures) and shape files written from them.
//
// Text picture ('#' starts a comment):
//   colour . 0x00000000      a character and its 8888 colour (alpha, red, green, blue)
//   row ..##..                one row of pixels, top row first

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/image/shape.h"

namespace tools {

Shape* readPng(const std::filesystem::path& path, std::string& error);
Shape* readTextPicture(const std::filesystem::path& path, std::string& error);
// A ".png" picture through libpng, any other as a text picture.
Shape* readPicture(const std::filesystem::path& path, std::string& error);

struct ShapeOptions {
  int format = 32;   // pixel format number of the entries
  bool mips = false; // a full mip chain
  int dxt = 0;       // 1, 3 or 5: block-compressed
  bool pack = false; // packed pixels
  std::string id = "G354";
};

struct PictureEntry {
  std::string name;  // the first four characters name the directory entry; a longer name is also the label
  std::filesystem::path picture;
};

// The bytes of a shape file of the pictures; false with a message.
bool buildShapeFile(const std::vector<PictureEntry>& entries, const ShapeOptions& options, std::vector<uint8_t>* out,
                    std::string& error);

}  // namespace tools
