// Least coverage: no pose covers any cell until the records are generated.
#include "cmn/ai/goalie/goalie_save.h"

const CoverageRecord g_SaveCoverage[SAVE_COVERAGES] = {};
