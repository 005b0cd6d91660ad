// Least story engine: no stories, scripts or replay shots exist yet; only the
// play and replay state that the resets clear is kept.
#include "cmn/storyteller2/story_teller.h"

namespace {
bool replayRunning = false;
bool replayFlags = false;
bool playing = false;
}  // namespace

void CStoryReplay::Begin() {
  replayRunning = true;
  replayFlags = true;
}

void CStoryReplay::Stop() {
  replayRunning = false;
  replayFlags = false;
}

void CStoryReplay::Clear() { replayFlags = false; }

bool CStoryReplay::IsRunning() { return replayRunning; }

bool CStoryReplay::HasFlags() { return replayFlags; }

void CStoryTeller::StartPlay() { playing = true; }

void CStoryTeller::ResetPlay() {
  playing = false;
  CStoryReplay::Stop();
}

bool CStoryTeller::IsPlaying() { return playing; }
