#pragma once
// Records the platform's error reports (PRINT_error) for the life of the
// object, instead of letting the first one end the test.

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/print.h"

class ErrorCapture {
 public:
  ErrorCapture() {
    text().clear();
    PRINT_seterroroutput(record);
  }
  ~ErrorCapture() { PRINT_seterroroutput(nullptr); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  const std::string& reports() const { return text(); }

 private:
  static std::string& text() {
    static std::string reported;
    return reported;
  }
  static void record(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    text() += line;
  }
};
