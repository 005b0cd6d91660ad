/*
 * Detects a tracer by reading the kernel's status text for this process afresh on each call, and
 * lets output and breakpoints through only when one is found.
 */
#include "host/system/debugger.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host {

bool statusShowsTracer(const char* statusText) {
  const char* field = std::strstr(statusText, "TracerPid:");
  if (!field) return false;
  return std::strtol(field + std::strlen("TracerPid:"), nullptr, 10) != 0;
}

bool debuggerAttached() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char text[4096];
  size_t length = std::fread(text, 1, sizeof(text) - 1, status);
  std::fclose(status);
  text[length] = 0;
  return statusShowsTracer(text);
}

void debuggerOutput(const char* text) {
  if (!debuggerAttached()) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// Without a tracer the default action of SIGTRAP would end the process, hence the check.
void debuggerBreak() {
  if (debuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace host
