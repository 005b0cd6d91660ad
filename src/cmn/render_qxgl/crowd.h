#pragma once
// The crowd of the arena and its replay data.

class CrowdControl {
 public:
  // Sets the crowd up for the match.
  static void Init();
  static bool IsInitialised();
  // Forgets the crowd (the match is over).
  static void Shutdown();
  // Registers the crowd's replay data provider "Crowd" with the replay
  // recorder; false when the recorder refuses it.
  static bool RegisterReplayProvider();
  // What the camera's scene commands ask of the crowd; nothing before Init.
  static void SetExcitement(float excitement);
  static void SetWave(bool on);
  // The crowd holds its state for frames (0..60).
  static void Hold(int frames);
  static float Excitement();
  static bool WaveOn();
  static int HoldFrames();
};
