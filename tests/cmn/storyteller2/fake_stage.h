#pragma once
// A scripted director, automatic replay manager and match flow for the
// stoppage presentations: director slots free or not, each script's segment
// names, whether the running segment is still playing, the replays asked for.

#include <map>
#include <string>
#include <vector>

#include "cmn/storyteller2/story_stage.h"

namespace story_stage_fake {

class FakeStage : public StoryStage {
 public:
  int freeSlots = 2;
  std::map<int32_t, std::vector<std::string>> segments;  // by script; none: one plain segment
  bool busy = false;        // the running segment still plays
  bool replaying = false;   // the automatic replay still runs
  bool skip = false;
  bool pinHeld = true;
  int32_t rulePlayer = -1, stoppagePlayer = -1, stoppageTime = 100000, lineup200 = -1;
  bool networked = false, hasStoppage = true;
  int32_t goalKind = 1;
  bool decided[4] = {};
  int32_t controlWord = 0, statusWord = 0, processDraw = 0;
  std::vector<DirScriptRequest> found;
  std::vector<int> started, stopped, segmentsStarted;
  std::vector<StoryReplayShot> replays;
  std::vector<int32_t> lineups;  // script of each line-up built
  int32_t selected = -1;         // the script of the slot started last
  int ends = 0;

  int FindSlot(const DirScriptRequest& request) override {
    found.push_back(request);
    return freeSlots > 0 ? static_cast<int>(found.size() - 1) % 2 : -1;
  }
  void StartSlot(int slot) override {
    started.push_back(slot);
    if (!found.empty()) selected = found.back().id;
  }
  void StopSlot(int slot) override { stopped.push_back(slot); }
  void StartSegment(int segment) override {
    segmentsStarted.push_back(segment);
    current = segment;
  }
  void StopUpdate() override {}
  bool IsIdle() override { return !busy; }
  bool HasNoScript() override { return false; }
  bool IsReplaySegment() override {
    auto it = segments.find(selected);
    return it != segments.end() && current >= 0 && current < int(it->second.size()) && it->second[size_t(current)] == "REPLAY";
  }
  int32_t SegmentCount(int32_t script) override {
    auto it = segments.find(script);
    return it == segments.end() ? 1 : int32_t(it->second.size());
  }
  void PauseAnimations(bool) override {}
  bool CheckSkip() override { return skip; }
  void BuildLineup(int32_t, int32_t, int32_t script) override { lineups.push_back(script); }
  int32_t LineupEntry(int32_t index) override { return index == 200 ? lineup200 : -1; }
  bool PinHeld(int32_t pin) override { return pinHeld && pin >= 0; }
  bool StartReplay(const StoryReplayShot& shot, int32_t) override {
    replays.push_back(shot);
    replaying = true;
    return true;
  }
  bool IsReplaying() override { return replaying; }
  void EndReplay() override {
    replaying = false;
    ++ends;
  }
  int32_t RulePlayer() override { return rulePlayer; }
  bool Networked() override { return networked; }
  int32_t GoalKind() override { return goalKind; }
  int32_t StoppageTime() override { return stoppageTime; }
  int32_t StoppagePlayer() override { return stoppagePlayer; }
  bool HasStoppageRecord() override { return hasStoppage; }
  bool ModeDecided(int test) override { return test >= 1 && test <= 3 && decided[test]; }
  int32_t ControlWord(int32_t) override { return controlWord; }
  int32_t StatusWord(int32_t) override { return statusWord; }
  int32_t ProcessDraw() override { return processDraw; }

 private:
  int current = -1;
};

}  // namespace story_stage_fake
