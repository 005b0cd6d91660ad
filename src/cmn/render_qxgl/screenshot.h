#pragma once
// Back-buffer screenshots as 24-bit uncompressed TGA pictures, and the debug
// setting GELVARO_SCREENSHOT=<frame>:<file> that asks for one frame's
// (load<draw>:<file>: one draw of the load screen's).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// width x height pixels (0xAARRGGBB, rows top first) as a TGA image: type 2,
// 24 bits, origin at the top left.
std::vector<uint8_t> SCREENSHOT_Tga(const std::vector<uint32_t>& pixels, int width, int height);
// The bytes of a width x height TGA image, and the image written into out
// (that many bytes) from the pixels.
size_t SCREENSHOT_TgaSize(int width, int height);
void SCREENSHOT_TgaInto(uint8_t* out, const uint32_t* pixels, int width, int height);
// Reads the device's back buffer; false (nothing read) without a device or
// when it cannot be locked.
bool SCREENSHOT_ReadBackBuffer(std::vector<uint32_t>* pixels, int* width, int* height);
// Writes the back buffer to the file; false with a debug print when it cannot.
bool SCREENSHOT_Write(const std::string& path);

// The frame and file of a GELVARO_SCREENSHOT value; false (frame 0) when
// the value is missing or not of the form <frame>:<file> with a frame of 1 or more.
bool SCREENSHOT_ParseSetting(const char* value, int* frame, std::string* path);
// The draw and file of a GELVARO_SCREENSHOT value of the form
// load<draw>:<file> (the load screen's draw, 1 or more); false (draw 0) otherwise.
bool SCREENSHOT_ParseLoadSetting(const char* value, int* draw, std::string* path);
