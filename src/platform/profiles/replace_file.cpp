#include "platform/profiles/replace_file.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "host/files/file_path.h"
#include "platform/files/fileapi.h"
#include "platform/runtime/print.h"

namespace {

int32_t writeLimit = -1;

}  // namespace

void PROFILE_failwritesafter(int32_t bytes) { writeLimit = bytes; }

bool PROFILE_replacefile(const char* path, const void* data, int32_t length) {
  if (!path || length < 0 || (length > 0 && !data)) return false;
  const std::string temporary = std::string(path) + ".tmp";
  const bool cut = writeLimit >= 0 && writeLimit < length;
  const int32_t writing = cut ? writeLimit : length;
  if (!FILE_savequiet(temporary.c_str(), data, writing) || cut) {
    PRINT_error("PROFILE_replacefile - unable to write %s\n", temporary.c_str());
    FILE_deletequeued(temporary.c_str(), FILE_CALL_PRIORITY);
    return false;
  }
  std::string from;
  std::string to;
  std::error_code error;
  if (host::resolvePath(temporary.c_str(), &from) && host::resolvePath(path, &to))
    std::filesystem::rename(from, to, error);
  else
    error = std::make_error_code(std::errc::no_such_file_or_directory);
  if (error) {
    PRINT_error("PROFILE_replacefile - unable to replace %s: %s\n", path, error.message().c_str());
    FILE_deletequeued(temporary.c_str(), FILE_CALL_PRIORITY);
    return false;
  }
  return true;
}
