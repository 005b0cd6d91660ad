#pragma once
// The front end's list of idle animations: which animations the player may
// play, the timed events of each (at most four, fired once per play as the
// frame passes them) and a chained animation, read from a tuning text. Once
// the shown model's animation is near its end, the list picks another at
// random, never the first (the opening animation) and never the current one.
//
// The text ("playeranims.txt"), keywords in any case:
//   Animation: NAME       makes the named known animation current
//   Event: NAME FRAME     adds an event to the current animation
//   Chain: NAME           names the animation chained to the current one

#include <cstdint>
#include <string_view>
#include <vector>

class RuntimeRandom;

// What the list drives: the model shown.
class FEAnimModel {
 public:
  virtual ~FEAnimModel() = default;
  virtual void PlayAnimation(int index, float speed) = 0;
  virtual bool IsPlaying() const = 0;
};

class FEAnimList {
 public:
  static constexpr int kMaxEvents = 4;
  // The second event fires this many frames before the end.
  static constexpr int kSecondEventLead = 35;
  // Another animation is picked this many frames before the end.
  static constexpr int kPickLead = 5;

  struct Event {
    uint32_t nameHash;
    uint16_t frame;
    uint16_t fired;
  };
  struct Record {
    int32_t eventCount;
    Event events[kMaxEvents];
    int32_t chain;
  };

  FEAnimList() = default;
  virtual ~FEAnimList() = default;
  FEAnimList(const FEAnimList&) = delete;
  FEAnimList& operator=(const FEAnimList&) = delete;

  // Builds the table of count known animations (by name hash; a hash of 0
  // is matched by no name) from the archive's member fileName.
  void Load(const char* archive, const char* fileName, const uint32_t* knownHashes, int count);
  // The same from a text in memory.
  void LoadText(const char* fileName, std::string_view text, const uint32_t* knownHashes, int count);
  // Makes index current (-1 and indices outside are ignored), re-arms its
  // events and starts it on the driven model.
  void Start(int index);
  // One front-end frame of the current animation at frame of length frames.
  void Update(float frame, float length);
  void Restart() { Start(current); }
  // An event's frame has passed.
  virtual void OnEvent(uint32_t nameHash);

  void SetModel(FEAnimModel* driven, bool drive) {
    model = driven;
    drives = drive;
  }
  // The generator of the random picks (the runtime's own when null).
  void SetRandom(RuntimeRandom* generator) { random = generator; }
  void SetSpeed(float value) { speed = value; }
  void SetEnabled(bool on) { enabled = on; }

  int Count() const { return static_cast<int>(table.size()); }
  const Record* Get(int index) const;
  int Current() const { return current; }
  float Speed() const { return speed; }
  // The first animation an "Animation:" line named, 0 when none did.
  int Starting() const { return starting; }

 private:
  class Reader;
  int Pick();

  std::vector<Record> table;
  FEAnimModel* model = nullptr;
  bool drives = false;
  int current = -1;
  float speed = 1.0f;
  bool enabled = true;
  int starting = 0;
  RuntimeRandom* random = nullptr;
};
