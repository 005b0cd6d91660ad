#pragma once
// The crowd's excitement and animation: one excitement level between 0.3
// and 1, raised by game events and script commands and falling a little
// every AI frame. Each spectator of the stands plays one of eleven clips;
// when a clip ends, it moves on by a small state machine whose thresholds
// are compared with the excitement times a travelling wave table, so that
// the stands do not move in step. The wave mode sends a wave of standing
// spectators round the arena. The state goes to replays as the data
// provider "Crowd".

#include <cstdint>

struct CrowdPerson;
class CrowdClipTable;
struct GameEvent;

constexpr int CROWD_WAVE_TABLE = 256;
constexpr float CROWD_EXCITEMENT_FLOOR = 0.3f;
constexpr float CROWD_EXCITEMENT_START = 0.9f;
constexpr int CROWD_MOST_HELD = 60;
// The replay record: frame counter and excitement.
constexpr int CROWD_RECORD_BYTES = 8;

// The clips by their role.
enum CrowdClipIndex : uint8_t {
  kCrowdSitIdle,
  kCrowdWave,
  kCrowdClap,
  kCrowdStandClap,
  kCrowdCheer,
  kCrowdSitToClap,
  kCrowdClapToSit,
  kCrowdSitToStand,
  kCrowdStandToSit,
  kCrowdCheerToStandClap,
  kCrowdStandClapToCheer,
};

class CrowdControl {
 public:
  // Sets the crowd up for the match over the arena's stands (no persons
  // without them) and takes the crowd's game events.
  static void Init();
  // The same over given persons and clips (the clips must outlive the controller).
  static void Init(CrowdPerson* persons, int count, const CrowdClipTable* clips);
  static bool IsInitialised();
  // Forgets the crowd (the match is over) and gives the game events back.
  static void Shutdown();
  // Registers the replay data provider "Crowd"; false when the recorder refuses it.
  static bool RegisterReplayProvider();

  // The end of each live AI frame: a held update is skipped; otherwise the
  // excitement decays and half the persons step (or the wave runs).
  static void Update();
  // percent x 0.01, unclamped (the next update lifts it to the floor).
  static void SetExcitement(float excitement);
  // Starts (excitement 0) or stops the wave; a call that changes nothing is ignored.
  static void SetWave(bool on);
  // Updates to skip: min(frames, 60); negative values are ignored.
  static void Hold(int frames);
  // Starts clip k of the table on the person.
  static void SetClip(CrowdPerson* person, int clip);
  // Every person to the clip of its effective excitement at a random frame.
  static void Relevel();

  // The game events of the crowd's group (kinds 22, 25, 36, 57).
  static void OnGameEvent(const GameEvent& event);
  // The provider's callbacks.
  static void RecordReplay();
  static void PlayReplay(const struct ReplayPlaybackInfo* info);
  static void OnReplayMode(int mode);

  static float Excitement();
  static bool WaveOn();
  static int HoldFrames();
  static int32_t FrameCounter();
  static float WaveTable(int index);
  // t[(beat + random byte) mod 256] x excitement at the current beat.
  static float EffectiveExcitement(const CrowdPerson& person);
  // The next clip from the current one at effective excitement e.
  static int NextClip(int clip, float e);
  // The last-written replay record (frame counter, excitement).
  static void ReplayRecord(int32_t* frame, float* excitement);
};
