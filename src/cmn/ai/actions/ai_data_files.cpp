#include "cmn/ai/actions/ai_data_files.h"

#include <cstring>
#include <string>

#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

const char* rowName(int id) {
  const FileRow* row = FILELOC_row(id);
  return row ? row->name : "?";
}

}  // namespace

bool AIDATA_LoadWords(int id, std::vector<int32_t>* words) {
  words->clear();
  // A match run without files (a headless test of the AI) reads no data file.
  if (!FILESYS_isrunning()) {
    PRINT_print(PRINT_GENERAL, "AIDATA_LoadWords - no file system for \"%s\"\n", rowName(id));
    return false;
  }
  // A missing file leaves its tables empty: the load, which takes a missing
  // file for a fatal error, is only asked for a file that is there.
  std::string path;
  bool member = FILELOC_rowpath(&path, id);
  void* block = member || FILELOC_existsquiet(path.c_str()) > 0 ? FILELOC_loadrow(id, AIDATA_LOAD_FLAGS) : nullptr;
  if (!block) {
    PRINT_print(PRINT_GENERAL, "AIDATA_LoadWords - no data file %d \"%s\"\n", id, rowName(id));
    return false;
  }
  int32_t size = MEM_size(block);
  bool whole = size % static_cast<int32_t>(sizeof(int32_t)) == 0;
  if (whole) {
    // The game is little-endian only, as every reader of its files.
    words->resize(static_cast<size_t>(size) / sizeof(int32_t));
    if (size > 0) std::memcpy(words->data(), block, static_cast<size_t>(size));
  } else {
    PRINT_print(PRINT_GENERAL, "AIDATA_LoadWords - \"%s\": %d bytes is not a whole number of words\n", rowName(id),
                size);
  }
  MEM_free(block);
  return whole;
}

bool AIDATA_ParseTable(const std::vector<int32_t>& words, const char* name, const AiTableFormat& format,
                       std::vector<int32_t>* rows) {
  rows->clear();
  const size_t first = AIDATA_COUNT_WORD + 1;
  if (words.size() < first) {
    PRINT_print(PRINT_GENERAL, "AIDATA_ParseTable - \"%s\": no header\n", name);
    return false;
  }
  int32_t count = words[AIDATA_COUNT_WORD];
  size_t available = (words.size() - first) / static_cast<size_t>(format.rowWords);
  if (count < 0 || count > format.maxRows || static_cast<size_t>(count) > available) {
    PRINT_print(PRINT_GENERAL, "AIDATA_ParseTable - \"%s\": %d rows refused (at most %d, %zu in the file)\n", name,
                count, format.maxRows, available);
    return false;
  }
  rows->assign(words.begin() + first, words.begin() + first + static_cast<size_t>(count) * format.rowWords);
  return true;
}

bool AIDATA_LoadTable(int id, const AiTableFormat& format, std::vector<int32_t>* rows) {
  std::vector<int32_t> words;
  rows->clear();
  return AIDATA_LoadWords(id, &words) && AIDATA_ParseTable(words, rowName(id), format, rows);
}
