// Least AI tuning record: only the two stoppage pauses.
#include "cmn/ai/ai_tuning.h"

AITuningRecord AI_Tuning;
