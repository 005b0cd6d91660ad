// Least sound library: one output driver (slot 1) when the machine has audio
// output; nothing plays yet.
#include "sound/sound.h"

#include "host/system.h"

int SND_drivercheck(int slot, int* available) {
  *available = 0;
  if (slot == 1 && host::system().audioOutputAvailable()) *available = 1;
  return 0;
}

int SND_shutdown() { return 0; }
