#pragma once
// The match's one event broadcaster: per game-event kind a list of listeners,
// called in list order for every event of that kind. The lists share one pool
// of listener entries.

#include <cstdint>
#include <vector>

// A game event as senders build it on their stack: valid only during the broadcast.
struct GameEvent {
  int32_t kind;
  int32_t zero;
  int32_t time;         // the first simulation clock at the moment of sending
  const void* payload;  // null, four int32 values, or the sender's own record
};

using GameEventListener = void (*)(const GameEvent& event);

class EventBroadcaster {
 public:
  static constexpr int kHighestPriority = 255;

  // One list per kind over a shared pool; only the first call takes effect.
  void Init(int kinds, int poolEntries);
  // Priority -1 appends; 0 to 255 places the listener before the first entry
  // of a higher priority. A null listener, a priority above 255, a kind
  // outside the lists or a full pool is ignored (false).
  bool AddListener(int kind, GameEventListener listener, int priority);
  // Calls the kind's listeners in order and counts the broadcast; the count.
  int Broadcast(const GameEvent& event);
  // Forgets every list and the pool.
  void Clear();

  bool IsInitialised() const { return kinds_ > 0; }
  int Kinds() const { return kinds_; }
  // The listeners of a kind in call order (empty outside the lists).
  std::vector<GameEventListener> Listeners(int kind) const;
  int Registrations() const { return used_; }

 private:
  struct Entry {
    GameEventListener listener;
    int priority;  // -1: appended
  };

  int kinds_ = 0;
  int poolEntries_ = 0;
  int used_ = 0;
  int broadcasts_ = 0;
  std::vector<std::vector<Entry>> lists_;
};
