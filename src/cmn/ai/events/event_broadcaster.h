#pragma once
// The match's one event broadcaster: per game-event kind a singly linked list
// of listeners kept in ascending order of priority, called head to tail for
// every event of that kind. The lists draw their nodes from one fixed pool,
// allocated once by Init, so that broadcasting and registering never allocate.

#include <cstddef>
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
  // The pool flags of the broadcaster's block: the match AI's memory category.
  static constexpr uint32_t kPoolFlags = 9;

  // The class's allocation: a game-heap block tagged "EventBroadcaster" in
  // the match AI's memory; heap 0 while that category is not taken (tools and
  // tests that run no match), the C library without a memory system. Null
  // when there is no room.
  static void* Allocate(std::size_t size);
  static void* operator new(std::size_t size) noexcept { return Allocate(size); }
  static void operator delete(void* block) noexcept;

  // One empty list per kind over a pool of free nodes; only the first call
  // takes effect.
  void Init(int kinds, int poolEntries);
  // Registers a listener. A negative priority appends it with the tail's
  // priority + 1 (0 in an empty list); 0 to 255 appends it and then places it
  // through SetPriority. A null listener, a priority above 255, a kind outside
  // the lists or a full pool changes nothing (false).
  bool AddListener(int kind, GameEventListener listener, int priority);
  // Moves the first listener of that callback to its place for the priority:
  // after every listener of a lower priority, before the one that held it,
  // which moves up one (as do the equal ones after it). False for an empty
  // list, an unknown callback, a disabled listener or the same priority.
  bool SetPriority(int kind, GameEventListener listener, int priority);
  // Takes out the first listener of that callback; its node goes back to the pool.
  void RemoveListener(int kind, GameEventListener listener);
  // Calls the enabled listeners of a valid kind in order and counts the
  // broadcast; a kind out of range is ignored. The broadcast count.
  int Broadcast(const GameEvent& event);
  // Empties every list and frees the lists and the pool.
  void Shutdown();

  bool IsInitialised() const { return kinds_ > 0; }
  int Kinds() const { return kinds_; }
  int Broadcasts() const { return broadcasts_; }
  // The listeners of a kind in call order (empty outside the lists).
  std::vector<GameEventListener> Listeners(int kind) const;
  // Their priorities in the same order.
  std::vector<int> Priorities(int kind) const;
  int Registrations() const { return used_; }

 private:
  static constexpr int kNone = -1;
  static constexpr int32_t kEnabled = 1;

  struct Node {
    bool inUse = false;
    int next = kNone;
    int32_t flags = 0;  // bit 0 enabled; bits 1-31 the priority
    GameEventListener listener = nullptr;
    int Priority() const { return flags >> 1; }
    void SetPriority(int priority) { flags = (flags & kEnabled) | static_cast<int32_t>(static_cast<uint32_t>(priority) << 1); }
  };
  struct List {
    int count = 0;
    int head = kNone;
    int tail = kNone;
  };

  int TakeNode();
  void ReturnNode(int node);
  // The node before node in list (kNone for the head).
  int Predecessor(const List& list, int node) const;
  int Find(const List& list, GameEventListener listener) const;
  void Unlink(List& list, int node);
  void Append(List& list, int node);
  void Place(List& list, int node, int priority);
  List* ListOf(int kind);

  int kinds_ = 0;
  int used_ = 0;
  int searchStart_ = 0;
  int broadcasts_ = 0;
  std::vector<List> lists_;
  std::vector<Node> pool_;
};
