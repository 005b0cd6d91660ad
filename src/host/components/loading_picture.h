#pragma once
// The picture the scripted pages show while a match loads: a binary PPM of
// the default data ("fe/zyv/loading.ppm"), presented into a loading page's
// window so that the load screen can capture it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Where the loading pages' picture lies, under the game folder.
constexpr const char* kLoadingPicture = "fe/zyv/loading.ppm";
// Sides beyond this are refused.
constexpr int kLargestPictureSide = 4096;

// A binary PPM:
//   "P6", whitespace, width, whitespace, height, whitespace, the largest
//   value (255), one whitespace byte, then width x height pixels of three
//   bytes (red, green, blue), rows top first; "#" starts a comment up to the
//   end of its line in the header.
// The pixels as 0x00RRGGBB words; false (printed) for anything else, a side
// of 0 or beyond kLargestPictureSide, or fewer pixel bytes than the sides ask.
bool parsePpm(const uint8_t* bytes, size_t size, std::vector<uint32_t>* pixels, int* width, int* height);
// The file read whole (at most 64 MiB) and parsed; false when either fails.
bool readPpm(const std::string& file, std::vector<uint32_t>* pixels, int* width, int* height);

}  // namespace host
