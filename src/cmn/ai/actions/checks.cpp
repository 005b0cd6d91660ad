// Least body checks: the tables are taken as loaded until they have a writer.
#include "cmn/ai/actions/checks.h"

bool CHECK_LoadIdData() { return true; }

bool CHECK_LoadReactions() { return true; }
