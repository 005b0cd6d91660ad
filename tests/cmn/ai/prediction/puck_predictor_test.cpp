#include "cmn/ai/prediction/puck_predictor.h"

#include <gtest/gtest.h>

namespace {

TEST(PuckPredictor, Placeholder) { SUCCEED(); }

}  // namespace
