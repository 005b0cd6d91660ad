#pragma once
// The shape tool's work: pictures read into 8888 shapes (PNG through
// libpng, or text pictures) and shape files written from them.
//
// Text picture ('#' starts a comment):
//   colour . 0x00000000      a character and its 8888 colour (alpha, red, green, blue)
//   row ..##..                one row of pixels, top row first
//   names SHEET,NAM1,NAM2     a name text: the sheet's name, then one name a rectangle
//   rect 0 0 16 16            one named rectangle (x, y, width, height)
//   dxt 1                     this entry block-compressed (1, 3 or 5)
//   info                      an information block, where the graphics library
//                             keeps the entry's texture: needed to draw it

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/shape.h"

namespace tools {

// What an entry carries beside its pixels: a name text ('o' block) and
// rectangles (0x7C block), one for each name after the sheet's own; and its
// own block compression, 0 for the file's.
struct PictureAttachments {
  std::string names;
  std::vector<int32_t> rects;  // x, y, width, height each
  int dxt = 0;
  bool info = false;  // an information block
};

Shape* readPng(const std::filesystem::path& path, std::string& error);
// The directives of a text picture are added to extras when given.
Shape* readTextPicture(const std::filesystem::path& path, std::string& error, PictureAttachments* extras = nullptr);
// A ".png" picture through libpng, any other as a text picture.
Shape* readPicture(const std::filesystem::path& path, std::string& error, PictureAttachments* extras = nullptr);

// A picture as a binary PPM ("P6", width and height, 255, then 3 bytes a
// pixel, red first, rows top first); alpha is dropped. False with a message.
bool buildPpm(const std::filesystem::path& picture, std::vector<uint8_t>* out, std::string& error);

struct ShapeOptions {
  int format = 32;   // pixel format number of the entries
  bool mips = false; // a full mip chain
  int dxt = 0;       // 1, 3 or 5: block-compressed
  bool pack = false; // packed pixels
  bool info = false; // an information block in every entry
  std::string id = "G354";
};

struct PictureEntry {
  PictureEntry(std::string entryName, std::filesystem::path path, PictureAttachments attachments = {})
      : name(std::move(entryName)), picture(std::move(path)), extras(std::move(attachments)) {}
  std::string name;  // the first four characters name the directory entry; a longer name is also the label
  std::filesystem::path picture;
  PictureAttachments extras;  // added to by the picture's own directives
};

// The bytes of a shape file of the pictures; false with a message.
bool buildShapeFile(const std::vector<PictureEntry>& entries, const ShapeOptions& options, std::vector<uint8_t>* out,
                    std::string& error);

}  // namespace tools
