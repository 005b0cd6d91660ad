// Least network layer: records its start; there is no transport yet.
#include "net/nil.h"

namespace {

bool started = false;

}  // namespace

void NILStartUp() { started = true; }

void NILShutDown() { started = false; }

bool NILIsStarted() { return started; }
