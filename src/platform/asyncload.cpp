// Least asynchronous loader: keeps its two root folders; it has no requests yet.
#include "platform/asyncload.h"

AsyncLoader g_AsyncLoader;

void ASYNCLOAD_setfolders(AsyncLoader* loader, const char* first, const char* second) {
  loader->folders[0] = first;
  loader->folders[1] = second;
}

void ASYNCLOAD_init(AsyncLoader* loader) { loader->initialised = true; }

void ASYNCLOAD_shutdown(AsyncLoader*) {}

void ASYNCLOAD_destroy(AsyncLoader* loader) { loader->initialised = false; }
