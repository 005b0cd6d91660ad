/*
 * Reports zero profiles written, without reading or changing any record.
 */
#include "cmn/ai/listeners/listeners.h"

int LISTENERS_WriteUserStats() { return 0; }
