#pragma once
// The front end's small pictures as GIF files, written with giflib: one
// frame of at most 256 colours, fully transparent pixels (alpha 0) as the
// transparent index.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace feart {

// 8888 pixels (alpha, red, green, blue), rows top first. False with a
// message for an empty picture or more than 256 colours.
bool EncodeGif(int width, int height, const std::vector<uint32_t>& pixels, std::vector<uint8_t>* out,
               std::string* error);
// A text picture of the shape tool's format as a GIF.
bool BuildGif(const std::filesystem::path& picture, std::vector<uint8_t>* out, std::string* error);

}  // namespace feart
