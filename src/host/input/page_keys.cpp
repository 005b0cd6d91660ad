/*
 * Keeps a table of the keys held down in a browser page and lays it over a keyboard state on
 * request. A browser code is first turned into a key index, which setPageKey then marks as held or
 * released; a key stays held until its release or releasePageKeys.
 */
#include "host/input/page_keys.h"

#include <atomic>
#include <iterator>

namespace host {

namespace {

constexpr int kKeys = 256;
// Each entry is atomic by itself, so keys can be set and read on different threads without a lock,
// but a reader may see one of two changes made together.
std::atomic<uint8_t> held[kKeys];

struct CodeIndex {
  int code;
  int index;
};

// Browser key codes of the keys a player presses to steer and configure.
constexpr CodeIndex kCodes[] = {
    {8, 14},    {9, 15},    {13, 28},   {16, 42},   {17, 29},   {18, 56},   {20, 58},   {27, 1},
    {32, 57},   {33, 201},  {34, 209},  {35, 207},  {36, 199},  {37, 203},  {38, 200},  {39, 205},
    {40, 208},  {45, 210},  {46, 211},  {48, 11},   {49, 2},    {50, 3},    {51, 4},    {52, 5},
    {53, 6},    {54, 7},    {55, 8},    {56, 9},    {57, 10},   {65, 30},   {66, 48},   {67, 46},
    {68, 32},   {69, 18},   {70, 33},   {71, 34},   {72, 35},   {73, 23},   {74, 36},   {75, 37},
    {76, 38},   {77, 50},   {78, 49},   {79, 24},   {80, 25},   {81, 16},   {82, 19},   {83, 31},
    {84, 20},   {85, 22},   {86, 47},   {87, 17},   {88, 45},   {89, 21},   {90, 44},   {96, 82},
    {97, 79},   {98, 80},   {99, 81},   {100, 75},  {101, 76},  {102, 77},  {103, 71},  {104, 72},
    {105, 73},  {106, 55},  {107, 78},  {109, 74},  {110, 83},  {111, 181}, {112, 59},  {113, 60},
    {114, 61},  {115, 62},  {116, 63},  {117, 64},  {118, 65},  {119, 66},  {120, 67},  {121, 68},
    {122, 87},  {123, 88},  {186, 39},  {187, 13},  {188, 51},  {189, 12},  {190, 52},  {191, 53},
    {192, 41},  {219, 26},  {220, 43},  {221, 27},  {222, 40},
};

}  // namespace

// The up arrow, code 38, gives 200, which is 0x48 | 0x80. The 0 for an unknown code can go
// straight to setPageKey, which ignores it.
int keyIndexOfBrowserCode(int browserCode) {
  for (const CodeIndex& entry : kCodes)
    if (entry.code == browserCode) return entry.index;
  return 0;
}

void setPageKey(int keyIndex, bool down) {
  if (keyIndex <= 0 || keyIndex >= kKeys) return;
  held[keyIndex] = down ? 1 : 0;
}

void releasePageKeys() {
  for (std::atomic<uint8_t>& key : held) key = 0;
}

// Only adds presses and never clears a byte, so keys the device itself reports as down stay down.
void addPageKeys(uint8_t* state) {
  for (int index = 1; index < kKeys; ++index)
    if (held[index]) state[index] = 0x80;
}

}  // namespace host
