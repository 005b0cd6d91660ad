// Least rigid-body engine: initialised for the match; no body is simulated yet.
#include "physics/physics_engine.h"

namespace {
bool initialised = false;
}

void tPhysicsEngine::Init() { initialised = true; }

bool tPhysicsEngine::IsInitialised() { return initialised; }
