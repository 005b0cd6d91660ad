#pragma once
// Graph behaviours: the composite handler shared by every graph behaviour,
// and the graph instance that runs one graph (a container and a context in
// one object, built in its activation's private block). Events are queued
// and drained by ProcessEvents; function results are cached per pass and
// their arguments and results taken from the ring.

#include <cstdint>

#include "behaviour/records.h"
#include "behaviour/runtime.h"

struct GraphNodeSlot {
  CBehaviourActivation* activation;
  void** outputs;
};

struct GraphQueueNode {
  const BehaviourAction* action;
  GraphQueueNode* next;
};

// ProcessEvents runs at most this many events a call; the rest stay queued.
constexpr int32_t kEventsPerPass = 1000;
// The zero-filled value of reference kind 0, and of anything without a value.
constexpr int32_t kNullValueBytes = 260;
const void* NullValue();

// The context comes first: its four calls a node makes on every event reach
// the instance without an adjusting thunk.
class CBehaviourGraphInstance : public IBehaviourContext, public CBehaviourContainer {
 public:
  // Builds an instance of `graph` in `block` (graph->nativeInstanceSize bytes).
  static CBehaviourGraphInstance* Build(void* block, CBehaviourGraph* graph, CBehaviourActivation* owner);
  // Destroys the instance in place: its activations, entities and queue.
  void Destroy();

  void QueueAction(const BehaviourAction* action);
  void ProcessEvents();
  void Update(float dt) override;
  const void* Evaluate(const ValueReference& reference);

  void FireOutput(CBehaviourActivation* activation, int32_t output) override;
  const void* GetInput(CBehaviourActivation* activation, int32_t input) override;
  int32_t SetOutput(CBehaviourActivation* activation, int32_t output, const void* source) override;
  int32_t ExtraEventInputs(CBehaviourActivation* activation) override;
  int32_t ExtraEventOutputs(CBehaviourActivation* activation) override;
  int32_t ExtraInputValues(CBehaviourActivation* activation) override;
  int32_t ExtraOutputValues(CBehaviourActivation* activation) override;

  CBehaviourGraph* graph = nullptr;
  CBehaviourActivation* owner = nullptr;
  GraphQueueNode* queueHead = nullptr;
  GraphQueueNode* queueTail = nullptr;
  GraphNodeSlot* nodeSlots = nullptr;
  const void** resultCache = nullptr;
  bool stale = false;
  bool cached = false;
  uint32_t cacheEpoch = 0;
  // Set once a node of this instance has started a child graph.
  bool childGraphs = false;

 private:
  CBehaviourGraphInstance() = default;
  ~CBehaviourGraphInstance() override = default;
  void Execute(const BehaviourAction& action);
  // Out of line: Evaluate, small without it, is inlined where nodes read
  // their inputs.
  [[gnu::noinline]] const void* EvaluateExpression(uint32_t index);
  // The parent's value of the graph's own input (out of line for the same reason).
  [[gnu::noinline]] const void* GraphInput(uint32_t input);
  void ClearCache();
  CGraphNode* NodeOf(const CBehaviourActivation* activation) const;
  int32_t ExtraCount(CBehaviourActivation* activation, uint8_t CGraphNode::*count) const;
};

// The composite handler: null outside OXAENGINE_InitRuntime .. ShutdownRuntime.
IBehaviour* CompositeHandler();
// The same object at any time (graph libraries keep it in their descriptors).
IBehaviour* CompositeObject();
void CreateCompositeHandler();
void DestroyCompositeHandler();
// Starts the evaluation state afresh (a new ring).
void ResetEvaluationState();

// Fills the graph's instance sizes: the size rule of the files (instanceSize)
// and the bytes this program's instance takes (nativeInstanceSize).
void ComputeInstanceSizes(CBehaviourGraph* graph);

// The size of a node's input or output value when the activation runs in a
// graph instance; kUnknownValueSize under another context (the client's).
constexpr uint32_t kUnknownValueSize = UINT32_MAX;
uint32_t NodeValueSize(CBehaviourActivation* activation, bool output, uint32_t index);
