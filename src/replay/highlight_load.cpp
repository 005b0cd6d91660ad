// Least form until the replay manager reads highlight files: answers false without reading.
#include "replay/highlight_load.h"

#include "platform/runtime/print.h"

bool Highlight_LoadFile(const char* name) {
  PRINT_print(PRINT_GENERAL, "Highlight_LoadFile - highlight files cannot be read yet (\"%s\")\n", name ? name : "");
  return false;
}
