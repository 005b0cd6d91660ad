#pragma once
// What a stoppage presentation asks of the director, the automatic replays
// and the match flow: the director's script slots and segments, the skip
// check, the replay shots, the presentation line-up and the few match facts
// the script choice reads besides the cue record. The defaults bind the
// match's own services; tests install a scripted set.

#include <cstdint>

#include "cmn/ai/director/director_scripts.h"

// A replay the presentation hands to the automatic replay manager.
struct StoryReplayShot {
  int32_t kind = 0;  // the presentation's replay kind: 0 goal, 1 save, 3 stoppage, 5 hit, 11 pair
  int32_t start = 0;
  int32_t end = 0;
  float position[3] = {};
  int32_t players[2] = {-1, -1};
};

class StoryStage {
 public:
  virtual ~StoryStage() = default;
  // The director's slot for the request (CDirScriptSlot::Find), -1 when none is free.
  virtual int FindSlot(const DirScriptRequest& request);
  // Starts the slot's script (selected, its update switched on) and stops it.
  virtual void StartSlot(int slot);
  virtual void StopSlot(int slot);
  // Starts a segment of the selected script; ends the selected script's update.
  virtual void StartSegment(int segment);
  virtual void StopUpdate();
  virtual bool IsIdle();
  virtual bool HasNoScript();
  virtual bool IsReplaySegment();
  // The segments of a director script (its entries in the bank), 0 when unknown.
  virtual int32_t SegmentCount(int32_t script);
  virtual void PauseAnimations(bool paused);
  // The match flow's skip check (GAMEFLOW_CheckSkip).
  virtual bool CheckSkip();
  // The presentation line-up and one of its entries.
  virtual void BuildLineup(int32_t side, int32_t player, int32_t script);
  virtual int32_t LineupEntry(int32_t index);
  // The automatic replays: the pin slot still holds a recorder pin; a shot
  // started (false when it cannot be made); still replaying; ended.
  virtual bool PinHeld(int32_t pinSlot);
  virtual bool StartReplay(const StoryReplayShot& shot, int32_t pinSlot);
  virtual bool IsReplaying();
  virtual void EndReplay();
  // Match facts of the script choice.
  virtual int32_t RulePlayer();  // the last rule player's handle, -1 none
  virtual bool Networked();
  virtual int32_t GoalKind();
  virtual int32_t StoppageTime();
  virtual int32_t StoppagePlayer();  // the player of the stoppage record, -1 none
  virtual bool HasStoppageRecord();
  virtual bool ModeDecided(int test);  // tests 1, 2 and 3
  virtual int32_t ControlWord(int32_t player);
  virtual int32_t StatusWord(int32_t player);
  // The process-wide generator (never the match's seeded one).
  virtual int32_t ProcessDraw();
};

// The stage's services: null puts the defaults back.
void STORY_SetStage(StoryStage* stage);
StoryStage& STORY_Stage();
