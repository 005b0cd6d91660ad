#pragma once
// The match AI's numbered data files: the deke tree (304), the animation
// solver's move files (305-308) and the body-check tables (309, 310). Each is
// a whole file of little-endian signed 32-bit words, loaded through the data
// file table with flag 256 and freed once read.
//
// Table files: a header (12 bytes for the solver's files, 8 for the check
// files) whose word 2 is the row count N (the check files' header is then the
// 8 bytes before it), then N rows of a fixed number of words.

#include <cstdint>
#include <vector>

constexpr int AIDATA_DEKES = 304;
constexpr int AIDATA_SHOOTS = 305;
constexpr int AIDATA_PICKUPS = 306;
constexpr int AIDATA_PUCKPICK = 307;
constexpr int AIDATA_ONETIMES = 308;
constexpr int AIDATA_CHECK_REACTIONS = 309;
constexpr int AIDATA_CHECK_IDS = 310;
constexpr uint32_t AIDATA_LOAD_FLAGS = 256;
constexpr int AIDATA_COUNT_WORD = 2;

// The words of data file id; false (with a debug print) when it is missing or
// its length is not a whole number of words.
bool AIDATA_LoadWords(int id, std::vector<int32_t>* words);

struct AiTableFormat {
  int rowWords;
  int maxRows;
};

// The rows of a table file (rowWords each, in file order); false, rows
// emptied, when the file is missing, the count is negative or above maxRows,
// or the rows do not fit the file.
bool AIDATA_LoadTable(int id, const AiTableFormat& format, std::vector<int32_t>* rows);
// The same over words already in memory (the file's name for the prints).
bool AIDATA_ParseTable(const std::vector<int32_t>& words, const char* name, const AiTableFormat& format,
                       std::vector<int32_t>* rows);
