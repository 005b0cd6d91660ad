#pragma once
// The story engine's object: its tables, its interpreter and the match's
// bookkeeping. Only the engine's own files see it.

#include <cstdint>

#include "cmn/storyteller2/story_file.h"
#include "cmn/storyteller2/story_interp.h"
#include "cmn/storyteller2/story_teller.h"

struct StoryEngine {
  bool on = false;
  StoryTables tables;
  StoryInterpreter interp;
  int32_t gameObject = -1;
  int32_t teamObject[2] = {-1, -1};
  int32_t goalie[2] = {-1, -1};        // the goalies in net at registration (player handles)
  int32_t goalieObject[2] = {-1, -1};
  int32_t players[2][3] = {{-1, -1, -1}, {-1, -1, -1}};  // the best player, then two empty places
  int32_t playerObject[STORY_PLAYERS] = {};
  bool hasCurrent = false;
  StoryHighlight current;  // a copy: the stacks may move or drop the entry
  int32_t currentStack = ST2_NO_STACK;
  int32_t playKind = 0;  // 1 a shot was told, 2 a goal
  int32_t playWord = 0;
  int32_t hitTold = 0;
  int32_t hitCounter = 0;
  int32_t saveTold = 0;
  int32_t lateFlag = 0;
  uint8_t goalCopy[100] = {};
  uint8_t penaltyCopy[72] = {};
  // The engine's own generator, seeded from the match's seed: its draws
  // never move the gameplay generator.
  uint32_t randomState = 0;

  void ClearMatchFlags();
  // A value in [0, n) for n > 0.
  int32_t Draw(int32_t n);
};

extern StoryEngine* g_StoryEngine;
