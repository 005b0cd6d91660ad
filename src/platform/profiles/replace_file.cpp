/*
 * Saves data under a temporary name and moves it over the target only after a complete write.
 * Either failure is reported and the temporary file is queued for deletion.
 */
#include "platform/profiles/replace_file.h"

#include <string>

#include "platform/files/fileapi.h"
#include "platform/runtime/print.h"

namespace {

int32_t writeLimit = -1;

}  // namespace

void PROFILE_failwritesafter(int32_t bytes) { writeLimit = bytes; }

bool PROFILE_replacefile(const char* path, const void* data, int32_t length) {
  if (!path || length < 0 || (length > 0 && !data)) return false;
  const std::string temporary = std::string(path) + ".tmp";
  // With a limit of 10 and 100 bytes of data, 10 are written and the call still fails; a limit of
  // 100 changes nothing.
  const bool cut = writeLimit >= 0 && writeLimit < length;
  const int32_t writing = cut ? writeLimit : length;
  if (!FILE_savequiet(temporary.c_str(), data, writing) || cut) {
    PRINT_error("PROFILE_replacefile - unable to write %s\n", temporary.c_str());
    FILE_deletequeued(temporary.c_str(), FILE_CALL_PRIORITY);
    return false;
  }
  if (!FILE_replace(temporary.c_str(), path)) {
    PRINT_error("PROFILE_replacefile - unable to replace %s\n", path);
    FILE_deletequeued(temporary.c_str(), FILE_CALL_PRIORITY);
    return false;
  }
  return true;
}
