// Least goalie saves: no table is built yet, so none is freed.
#include "cmn/ai/actions/goalie_saves.h"

void GOALIESAVE_FreeTables() {}
