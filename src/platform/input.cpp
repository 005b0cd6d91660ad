// Least input devices: there are no devices yet, so nothing is ever polled.
#include "platform/input.h"

void INPUT_start() {}

int INPUT_poll() { return 0; }
