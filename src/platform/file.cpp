// Least file system: no device threads, queues or archives exist yet, so the
// shut-down has nothing to stop.
#include "platform/file.h"

#include "platform/print.h"

void FILE_shutdown() { PRINT_print(PRINT_FILE, "FILE_shutdown\n"); }
