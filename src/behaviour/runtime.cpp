/*
 * Creates, updates and destroys behaviour activations in pool memory. A container keeps its
 * activations in a doubly linked list, while the caller's slot points at the one it started, so a
 * later event on that slot reaches the same activation. An activation lives as long as its handler
 * leaves it active; Destroy undoes the links, the slot and the private block together.
 */
#include "behaviour/runtime.h"

#include <cstring>
#include <new>

#include "behaviour/entity.h"
#include "behaviour/memory_pool.h"
#include "behaviour/registry.h"

void* CBehaviourActivation::AllocPrivate(int32_t size) {
  // An existing block is returned whatever size is asked for, so a larger second request does not
  // grow it.
  if (privateData) return privateData;
  CMemoryPool* pool = DataPoolFor(size);
  if (!pool) return nullptr;
  privateData = pool->Allocate();
  // Destroy picks the pool to free into from this size, so it must stay the size used for the
  // allocation.
  if (privateData) privateSize = size;
  return privateData;
}

uint32_t CBehaviourActivation::InputWord(int32_t input) {
  const void* value = context->GetInput(this, input);
  uint32_t word = 0;
  // Reads four bytes, so the input value must be at least that large.
  if (value) std::memcpy(&word, value, sizeof word);
  return word;
}

void CBehaviourActivation::Destroy() {
  // The handler is told first, while its private data and links are still intact.
  if (IBehaviour* handler = Handler()) handler->Deactivate(this);
  if (slot && *slot == this) *slot = nullptr;
  slot = nullptr;
  if (prev) prev->next = next;
  else if (container && container->activations == this) container->activations = next;
  if (next) next->prev = prev;
  if (privateData) {
    if (CMemoryPool* pool = DataPoolFor(privateSize)) pool->Free(privateData);
  }
  // The object was built by placement new, so its destructor is called by hand before the memory
  // goes back.
  this->~CBehaviourActivation();
  Pools().activations->Free(this);
}

CBehaviourContainer::~CBehaviourContainer() { Clear(); }

void CBehaviourContainer::ActivateNode(CBehaviourActivation** slot, CBehaviourDesc* descriptor, int32_t input,
                                       IBehaviourContext* context, int32_t index) {
  if (!*slot) {
    // With no descriptor, no pool or no free block, the event is dropped and the slot stays null.
    void* memory = descriptor && Pools().activations ? Pools().activations->Allocate() : nullptr;
    if (!memory) return;
    auto* activation = new (memory) CBehaviourActivation;
    activation->slot = slot;
    activation->container = this;
    activation->context = context;
    activation->descriptor = descriptor;
    activation->index = index;
    activation->next = activations;
    if (activations) activations->prev = activation;
    activations = activation;
    *slot = activation;
  }
  if (IBehaviour* handler = (*slot)->Handler()) handler->Activate(*slot, input);
  // The slot is read again because the handler may have destroyed the activation, which clears it.
  if (*slot && !(*slot)->active) (*slot)->Destroy();
}

void CBehaviourContainer::ActivateById(CBehaviourActivation** slot, uint32_t id, int32_t input,
                                       IBehaviourContext* context, int32_t index) {
  ActivateNode(slot, *slot ? (*slot)->descriptor : FindBehaviour(id), input, context, index);
}

void CBehaviourContainer::DestroyActivation(CBehaviourActivation* activation) {
  if (activation) activation->Destroy();
}

void CBehaviourContainer::Clear() {
  while (activations) activations->Destroy();
  while (entities) DestroyEntityInstance(entities);
}

void CBehaviourContainer::Update(float dt) { UpdateMembers(dt); }

void CBehaviourContainer::UpdateMembers(float dt) {
  for (CBehaviourActivation* activation = activations; activation;) {
    // Read before Destroy can free the record. Activations started during the pass join at the
    // head, so they wait for the next update.
    CBehaviourActivation* next = activation->next;
    if (activation->active) {
      activation->Handler()->Update(activation, dt);
      if (activation->active) {
        activation = next;
        continue;
      }
    }
    activation->Destroy();
    activation = next;
  }
  for (CEntityInstance* entity = entities; entity; entity = entity->next) entity->Update(dt);
}
