#pragma once
// Highlight files: a recorded replay with the match set-up it was recorded
// in, saved in the user folder as "ZYVSG%03d.HLT".
//
// File (little-endian): a 76-byte header stored plain, then the rest of the
// image packed as one block (PACK_pack). The image is the header followed by
// the unpacked block; every offset in the header counts from byte 0.
//   0   4  tag 0x484C4954 (the bytes "TILH")
//   4   2  version 1
//   12 12  title (the saved-games list shows it)
//   44  4  offset of the set-up block (10,164 bytes, GameSetupBlock)
//   48  4  offset of the provider table (20 DataProvider records of 28 bytes;
//          names and indices matter, owner and callback words are 0)
//   52  4  offset of the ring state:
//          current, oldest, last closed, walk index, frame count N, wraps;
//          N ReplayFrame entries of 16 bytes; buffer count B; B times
//          (size S, S bytes).
// The other header bytes carry nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

class DataManager;
class DataProviderManager;

constexpr uint32_t HLT_TAG = 0x484C4954;
constexpr uint16_t HLT_VERSION = 1;
constexpr int32_t HLT_HEADER_BYTES = 76;
constexpr int32_t HLT_TITLE_OFFSET = 12;
constexpr int32_t HLT_TITLE_BYTES = 12;
constexpr int32_t HLT_SETUP_OFFSET_AT = 44;
constexpr int32_t HLT_PROVIDERS_OFFSET_AT = 48;
constexpr int32_t HLT_STATE_OFFSET_AT = 52;
constexpr int32_t HLT_SETUP_BYTES = 10164;
constexpr int32_t HLT_PROVIDERS = 20;
constexpr int32_t HLT_PROVIDER_BYTES = 28;
constexpr int32_t HLT_STATE_WORDS = 6;
// The most buffers a stored ring may hold (the buffer manager's capacity).
constexpr int32_t HLT_MOST_BUFFERS = 50;
// The largest unpacked image the loader accepts: room for the largest ring
// (2,046 frames, 50 full buffers) and the other blocks, with slack for gaps.
constexpr int32_t HLT_MOST_IMAGE_BYTES = 8 << 20;

// True for "ZYVSG%03d.HLT" (three digits; letters in either case): a plain
// name, never a path.
bool HLT_IsName(const char* name);

// The unpacked image of a recording: header (tag, version, title, offsets),
// then the set-up block, the provider table (providers may be null: names
// empty) and the ring state with every buffer. False (debug print) when the
// ring has no frame table or the image would pass its most bytes.
bool HLT_BuildImage(const char* title, const void* setupBlock, const DataProviderManager* providers,
                    const DataManager& ring, std::vector<uint8_t>* image);
// The file form of an image: its header plain, the rest packed.
bool HLT_PackImage(const std::vector<uint8_t>& image, std::vector<uint8_t>* file);
// Writes the match set-up and gReplay's recording to the user folder under
// the name; false (debug print) for a name that is not a highlight file's,
// no recording, or a failed write.
bool HLT_Write(const char* name, const char* title);

// Checks an unpacked image before anything is taken from it: tag and
// version, every offset, count, size and link, every closed frame's buffer
// and byte range, and every record header inside those frames. False (debug print
// naming the fault and where) for the first fault.
bool HLT_CheckImage(const uint8_t* image, size_t size);

// Debug settings. GELVARO_SAVE_HIGHLIGHT=<step>:<file> writes the recording
// into the user folder when the live step count reaches the step;
// GELVARO_HIGHLIGHT=<file> loads a highlight before the match starts and
// plays its whole ring once the replay is ready.
void HLT_SaveAtStep(int32_t recordedSteps);
// True when the setting named a file and it loaded (the set-up is then
// marked as a highlight start).
bool HLT_LoadFromSetting();
// Plays a loaded highlight's ring from its oldest to its last closed frame.
void HLT_PlayLoaded();
