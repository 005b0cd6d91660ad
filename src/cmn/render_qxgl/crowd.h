#pragma once
// The crowd of the arena and its replay data.

class CrowdControl {
 public:
  // Sets the crowd up for the match.
  static void Init();
  static bool IsInitialised();
  // Registers the crowd's replay data provider "Crowd" with the replay
  // recorder; false when the recorder refuses it.
  static bool RegisterReplayProvider();
};
