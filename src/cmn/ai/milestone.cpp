// Least snapshot manager: it exists for the match but takes no snapshot yet.
#include "cmn/ai/milestone.h"

namespace {
bool created = false;
}

void Milestone_Create() { created = true; }

bool Milestone_Exists() { return created; }
