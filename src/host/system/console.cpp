/*
 * Polls standard input with a zero timeout, so the one-byte read runs only when poll reports
 * input.
 */
#include "host/system/console.h"

#include <poll.h>
#include <unistd.h>

namespace host {

int consoleKey() {
  if (!isatty(STDIN_FILENO)) return 0;
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, 0) <= 0 || !(input.revents & POLLIN)) return 0;
  unsigned char key = 0;
  return read(STDIN_FILENO, &key, 1) == 1 ? key : 0;
}

}  // namespace host
