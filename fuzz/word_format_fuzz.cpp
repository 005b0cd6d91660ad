// Any bytes as a format word through the checked word formatter, with the
// arguments of each of its callers (a team line, a saved grid's file name,
// its folder, its message). A word is either refused, leaving the buffer
// untouched, or gives exactly what the C library's formatter gives for the
// same word and arguments (and it only accepts words whose conversions the
// arguments satisfy); the result always ends inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "automation/fe_text.h"

namespace {

// Up to 64 bytes: the result must fit in a 64-byte buffer, cut if need be.
constexpr size_t kSmall = 64;

void check(const std::string& format, const char* kinds, const WordArgument* args) {
  char out[kSmall + 8];
  std::memset(out, 0x5A, sizeof out);
  const bool accepted = FormatWordChecked(format.c_str(), kinds, args, out, kSmall);
  if (!accepted) {
    for (char c : out)
      if (c != 0x5A) std::abort();  // untouched
    return;
  }
  for (size_t n = kSmall; n < sizeof out; ++n)
    if (out[n] != 0x5A) std::abort();  // never past the buffer
  // The same word through the C library's formatter, whose arguments it
  // may now be trusted with.
  char expected[kSmall];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  if (std::strcmp(kinds, "sd") == 0)
    std::snprintf(expected, sizeof expected, format.c_str(), args[0].text, static_cast<int>(args[1].number));
  else if (std::strcmp(kinds, "ss") == 0)
    std::snprintf(expected, sizeof expected, format.c_str(), args[0].text, args[1].text);
  else
    std::snprintf(expected, sizeof expected, format.c_str(), 0);
#pragma GCC diagnostic pop
  if (std::strcmp(out, expected) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string format(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  const WordArgument teamLine[] = {{"OTT"}, {nullptr, 12}};
  const WordArgument fileName[] = {{"/home/user/.local/share/gelvaro/Statistics"}, {nullptr, -2147483647 - 1}};
  const WordArgument message[] = {{"teamstats7.txt"}, {"/home/user/Statistics\\teamstats7.txt"}};
  const WordArgument none[] = {{}};
  check(format, "sd", teamLine);
  check(format, "sd", fileName);
  check(format, "ss", message);
  check(format, "", none);
  return 0;
}
