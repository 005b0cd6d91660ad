#pragma once
// Piecewise-linear curves and the shared set of the goalie's shot-rating
// curves with the rating of the shot being read.

#include <cstdint>

class CCurve {
 public:
  // Room for exactly rowCount points.
  explicit CCurve(int32_t rowCount);
  ~CCurve();
  CCurve(const CCurve&) = delete;
  CCurve& operator=(const CCurve&) = delete;

  // Points come in ascending x; points beyond rowCount are refused.
  void AddPoint(float x, float y);

  struct Row {
    float x;
    float y;
    float inverseSpan;  // 1 / (next x - x), 0 for equal x
  };
  Row* rows;
  int32_t rowCount;
  int32_t added = 0;
  float minX = 0;
  float maxX = 0;
};

// The first y at or below the first x, the last y at or above the last x,
// linear between.
float CURVE_Evaluate(const CCurve* curve, float x);

struct ShotCurveSet {
  float partialScores[5];
  float rating;
  CCurve* placeCurve;
  CCurve* speedCurve;
  CCurve* distanceCurve;
  CCurve* angleCurve;
  CCurve* deflectSpeedCurve;
  CCurve* deflectSkillCurve;
};

// False (and nothing changed) when the set exists.
bool SHOTCURVES_Create();
void SHOTCURVES_Destroy();
void SHOTCURVES_ClearRating();
// Null without a set.
ShotCurveSet* SHOTCURVES_Get();
