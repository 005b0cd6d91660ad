#pragma once
// The records of behaviour library images and graph files, used in place and
// patched by the loader (library_file.h draws the file layouts). Every field
// that the loader fills with an address is an EngineWord, so each record
// keeps the size the files give it. Value arrays that follow a record are
// reached through accessors.

#include <cstdint>

#include "behaviour/engine_word.h"

class IBehaviour;
class IBehaviourFunction;
struct CBehaviourLibrary;

// Section tags of a library image.
constexpr uint32_t kSectionEnd = 16000;
constexpr uint32_t kSectionEntityTypes = 16002;
constexpr uint32_t kSectionEvents = 16003;
constexpr uint32_t kSectionBehaviours = 16004;
constexpr uint32_t kSectionFunctions = 16005;
constexpr uint32_t kSectionGraphs = 24000;

inline uint16_t ElementNumber(uint32_t id) { return static_cast<uint16_t>(id >> 16); }

// An entity type: a 12-byte runtime header, then the type's declaration.
struct CEntityTypeDesc {
  EngineWord<CBehaviourLibrary> library;
  EngineWord<CEntityTypeDesc> record;
  EngineWord<void> typeHandler;  // always null here
  uint16_t recordSize;
  uint16_t attributeCount;
  uint32_t id;
  uint32_t unused;
  const uint32_t* AttributeSizes() const { return reinterpret_cast<const uint32_t*>(this + 1); }
};
static_assert(sizeof(CEntityTypeDesc) == 24);

// An event type: an 8-byte runtime header, then the declaration.
struct CEventTypeDesc {
  EngineWord<CBehaviourLibrary> library;
  EngineWord<CEventTypeDesc> record;
  uint16_t recordSize;
  uint16_t parameterCount;
  uint32_t id;
  uint32_t unused;
  const uint32_t* ParameterSizes() const { return reinterpret_cast<const uint32_t*>(this + 1); }
};
static_assert(sizeof(CEventTypeDesc) == 20);

struct CBehaviourDesc {
  EngineWord<IBehaviour> handler;
  uint32_t id;
  uint8_t unused[16];
  uint16_t eventInputs;
  uint16_t eventOutputs;
  uint16_t inputValues;   // nIn
  uint16_t outputValues;  // nOut
  EngineWord<const uint32_t> inputSizes;
  EngineWord<const uint32_t> outputSizes;
};
static_assert(sizeof(CBehaviourDesc) == 40);

struct CFunctionDesc {
  EngineWord<IBehaviourFunction> handler;
  uint32_t id;
  uint8_t unused[16];
  uint16_t fixedArguments;
  uint16_t resultSize;
};
static_assert(sizeof(CFunctionDesc) == 28);

// Action kinds and value-reference kinds.
enum : uint32_t { kActionNone = 0, kActionSendToNode = 1, kActionFireOutput = 2, kActionSetOutput = 3 };
enum : uint32_t { kValueNull = 0, kValueNodeOutput = 1, kValueExpression = 2, kValueGraphInput = 3, kValueConstant = 4 };

struct BehaviourAction {
  uint32_t kind;
  uint16_t a;
  uint16_t b;
};
static_assert(sizeof(BehaviourAction) == 8);

struct ValueReference {
  uint32_t kind;
  uint16_t a;
  uint16_t b;
};
static_assert(sizeof(ValueReference) == 8);

// The loader keeps the node's counts (its behaviour's declared ones plus the
// node's extras) in the first words the files leave unread: every event a
// node takes or fires reads them.
struct CGraphNode {
  EngineWord<CBehaviourDesc> descriptor;
  uint32_t id;
  uint16_t eventInputCount;
  uint16_t eventOutputCount;
  uint16_t inputCount;
  uint16_t outputCount;
  uint8_t unused[8];
  uint8_t extraEventInputs;
  uint8_t extraEventOutputs;
  uint8_t extraInputValues;
  uint8_t extraOutputValues;
  EngineWord<BehaviourAction> outputActions;
  EngineWord<ValueReference> inputReferences;
  EngineWord<const uint32_t> extraInputSizes;
  EngineWord<const uint32_t> extraOutputSizes;
};
static_assert(sizeof(CGraphNode) == 44);

// The loader keeps the ring bytes an expression tree needs in the first
// word the files leave unread.
struct CGraphExpression {
  EngineWord<CFunctionDesc> descriptor;
  uint32_t id;
  uint32_t ringNeed;
  uint8_t unused[12];
  uint32_t extraArguments;
  EngineWord<ValueReference> arguments;
  EngineWord<const uint32_t> extraWords;
};
static_assert(sizeof(CGraphExpression) == 36);

constexpr uint32_t kConstantValueOffset = 20;

// A graph record's header. The loader keeps the in-memory size of an
// instance in the first word the files leave unread.
struct CBehaviourGraph {
  uint32_t size;
  uint32_t id;
  EngineWord<CBehaviourDesc> descriptor;
  uint32_t nativeInstanceSize;
  uint8_t unused[12];
  uint32_t nodeCount;
  uint32_t expressionCount;
  uint32_t constantCount;
  uint32_t instanceSize;
  EngineWord<const BehaviourAction> inputActions;
  EngineWord<const ValueReference> outputReferences;
  EngineWord<EngineWord<CGraphNode>> nodes;
  EngineWord<EngineWord<CGraphExpression>> expressions;
  EngineWord<EngineWord<const uint8_t>> constants;
};
static_assert(sizeof(CBehaviourGraph) == 64);

// The runtime record of one loaded library, built at image offset 20.
struct CBehaviourLibrary {
  EngineWord<const uint8_t> header;
  EngineWord<EngineWord<CEntityTypeDesc>> entityTypes;
  EngineWord<EngineWord<CEventTypeDesc>> events;
  EngineWord<EngineWord<CBehaviourDesc>> behaviours;
  EngineWord<EngineWord<CFunctionDesc>> functions;
  EngineWord<IBehaviour> defaultBehaviour;
  EngineWord<IBehaviourFunction> defaultFunction;
  int32_t entityTypeCount;
  int32_t eventCount;
  int32_t behaviourCount;
  int32_t functionCount;
  EngineWord<EngineWord<CBehaviourGraph>> graphs;
  EngineWord<CBehaviourLibrary> prev;
  EngineWord<CBehaviourLibrary> next;

  uint16_t First() const;
  uint16_t Last() const;
  bool Contains(uint16_t number) const { return number >= First() && number <= Last(); }

  void RegisterBehaviour(uint32_t id, IBehaviour* handler);
  void RegisterFunction(uint32_t id, IBehaviourFunction* handler);
  void SetDefaultBehaviour(IBehaviour* handler);
  void ReportUnregistered() const;
  CBehaviourGraph* Graph(uint16_t number) const;
  int32_t GraphCount() const;
};
static_assert(sizeof(CBehaviourLibrary) == 56);

constexpr uint32_t kLibraryRecordOffset = 20;
constexpr uint32_t kSectionTableOffset = 76;

// A node's counts, as the loader keeps them (NodeSetCounts).
inline uint32_t NodeEventInputCount(const CGraphNode& node) { return node.eventInputCount; }
inline uint32_t NodeEventOutputCount(const CGraphNode& node) { return node.eventOutputCount; }
inline uint32_t NodeInputCount(const CGraphNode& node) { return node.inputCount; }
inline uint32_t NodeOutputCount(const CGraphNode& node) { return node.outputCount; }
// Fills the counts from the node's descriptor and extras (a node whose
// behaviour no library declares has only its extras).
inline void NodeSetCounts(CGraphNode& node) {
  const CBehaviourDesc* d = node.descriptor.image();
  node.eventInputCount = static_cast<uint16_t>((d ? d->eventInputs : 0u) + node.extraEventInputs);
  node.eventOutputCount = static_cast<uint16_t>((d ? d->eventOutputs : 0u) + node.extraEventOutputs);
  node.inputCount = static_cast<uint16_t>((d ? d->inputValues : 0u) + node.extraInputValues);
  node.outputCount = static_cast<uint16_t>((d ? d->outputValues : 0u) + node.extraOutputValues);
}
inline uint32_t NodeInputSize(const CGraphNode& node, uint32_t input) {
  const CBehaviourDesc* d = node.descriptor.image();
  const uint32_t fixed = d ? d->inputValues : 0u;
  return input < fixed ? d->inputSizes.image()[input] : node.extraInputSizes.image()[input - fixed];
}
inline uint32_t NodeOutputSize(const CGraphNode& node, uint32_t output) {
  const CBehaviourDesc* d = node.descriptor.image();
  const uint32_t fixed = d ? d->outputValues : 0u;
  return output < fixed ? d->outputSizes.image()[output] : node.extraOutputSizes.image()[output - fixed];
}
