#pragma once
// The render tuner: the tuning categories of the hockey scene.

constexpr int RENDERTUNE_CATEGORIES = 14;

struct RenderTuner {
  int categoryCount;
};

// Creates the tuner with its 14 categories; null after a failed allocation.
RenderTuner* RENDERTUNE_create();
void RENDERTUNE_destroy();
RenderTuner* RENDERTUNE_get();
