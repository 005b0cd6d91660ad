#pragma once
// Running behaviours: activations (pooled records tying a behaviour to its
// container and context), the contexts through which behaviours read inputs
// and write outputs, and containers that hold activations and entities.

#include <cstdint>

#include "behaviour/behaviour.h"
#include "behaviour/records.h"

class CBehaviourContainer;
class IBehaviourContext;
class CEntityInstance;

class CBehaviourActivation {
 public:
  // Tears the activation down and returns it to the activation pool.
  void Destroy();
  // A private block of `size` bytes from the data pools; the block it already
  // has, when it has one; null for 0 or more than 768 bytes or an empty pool.
  void* AllocPrivate(int32_t size);
  IBehaviour* Handler() const { return descriptor ? descriptor->handler.get() : nullptr; }
  // The first 32 bits of input value `input` through the context (0 for none).
  uint32_t InputWord(int32_t input);

  CBehaviourContainer* container = nullptr;
  IBehaviourContext* context = nullptr;
  CBehaviourDesc* descriptor = nullptr;
  int32_t index = 0;
  bool active = false;
  int32_t privateSize = 0;
  void* privateData = nullptr;
  CBehaviourActivation** slot = nullptr;
  CBehaviourActivation* next = nullptr;
  CBehaviourActivation* prev = nullptr;
};

class IBehaviourContext {
 public:
  virtual ~IBehaviourContext() = default;
  virtual void FireOutput(CBehaviourActivation* activation, int32_t output) = 0;
  virtual const void* GetInput(CBehaviourActivation* activation, int32_t input) = 0;
  virtual int32_t SetOutput(CBehaviourActivation* activation, int32_t output, const void* source) = 0;
  virtual int32_t ExtraEventInputs(CBehaviourActivation* activation) = 0;
  virtual int32_t ExtraEventOutputs(CBehaviourActivation* activation) = 0;
  virtual int32_t ExtraInputValues(CBehaviourActivation* activation) = 0;
  virtual int32_t ExtraOutputValues(CBehaviourActivation* activation) = 0;
};

// The base context answers nothing.
class CBehaviourContextBase : public IBehaviourContext {
 public:
  void FireOutput(CBehaviourActivation*, int32_t) override {}
  const void* GetInput(CBehaviourActivation*, int32_t) override { return nullptr; }
  int32_t SetOutput(CBehaviourActivation*, int32_t, const void*) override { return 0; }
  int32_t ExtraEventInputs(CBehaviourActivation*) override { return 0; }
  int32_t ExtraEventOutputs(CBehaviourActivation*) override { return 0; }
  int32_t ExtraInputValues(CBehaviourActivation*) override { return 0; }
  int32_t ExtraOutputValues(CBehaviourActivation*) override { return 0; }
};

constexpr uint32_t kGraphInstanceMagic = 0xddccbb88u;

class CBehaviourContainer {
 public:
  CBehaviourContainer() = default;
  CBehaviourContainer(const CBehaviourContainer&) = delete;
  CBehaviourContainer& operator=(const CBehaviourContainer&) = delete;
  virtual ~CBehaviourContainer();
  virtual void Update(float dt);

  void ActivateNode(CBehaviourActivation** slot, CBehaviourDesc* descriptor, int32_t input, IBehaviourContext* context,
                    int32_t index);
  void ActivateById(CBehaviourActivation** slot, uint32_t id, int32_t input, IBehaviourContext* context,
                    int32_t index);
  static void DestroyActivation(CBehaviourActivation* activation);
  // Destroys every activation, then every entity instance.
  void Clear();

  // Entities (entity.h): null for an unknown type or an exhausted pool.
  CEntityInstance* CreateEntityInstance(uint32_t typeId, bool fromPool);
  void DestroyEntityInstance(CEntityInstance* instance);

  uint32_t magic = 0;
  CBehaviourActivation* activations = nullptr;
  CEntityInstance* entities = nullptr;

 protected:
  // Step 1 and 2 of an update: the activations, then the entities.
  void UpdateMembers(float dt);
};
