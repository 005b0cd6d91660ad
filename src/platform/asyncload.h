#pragma once
// The asynchronous loader: files loaded in the background in pieces.

#include <string>

constexpr int ASYNCLOAD_REQUESTS = 22;

struct AsyncLoader {
  std::string folders[2];  // game folder, then install-source folder
  bool initialised = false;
};

extern AsyncLoader g_AsyncLoader;

void ASYNCLOAD_setfolders(AsyncLoader* loader, const char* first, const char* second);
void ASYNCLOAD_init(AsyncLoader* loader);
void ASYNCLOAD_shutdown(AsyncLoader* loader);
void ASYNCLOAD_destroy(AsyncLoader* loader);
