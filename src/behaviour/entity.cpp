/*
 * Creates entity instances, each a zeroed value block with a table of pointers to its attributes,
 * and links them into their container. Drivers queue on an instance by priority, and Update runs
 * only the one at the head. DriveEntity puts such a driver on an entity and copies the graph's
 * input values into the attributes at each update; ReadEntity copies attributes to outputs when
 * activated. Graph nodes reach an entity only through its handle, which is looked up at each
 * activation.
 */
#include "behaviour/entity.h"

#include <cstring>
#include <new>

#include "behaviour/engine_host.h"
#include "behaviour/graph.h"
#include "behaviour/handles.h"
#include "behaviour/memory_pool.h"
#include "behaviour/registry.h"

namespace {

constexpr uint32_t kReadEntityId = 0xc00000;
constexpr uint32_t kDriveEntityId = 0xc10000;

// Both behaviours take the entity's handle from input value 0 and give up when the lookup yields
// null.
CEntityInstance* InputEntity(CBehaviourActivation* activation) {
  return static_cast<CEntityInstance*>(FindHandle(activation->InputWord(0), HandleKind::kEntity));
}

// Output value 0 tells whether a driver is attached; output value i + 1 carries attribute i.
class ReadEntity : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    CEntityInstance* entity = InputEntity(activation);
    if (!entity) return;
    const int32_t n = activation->context->ExtraOutputValues(activation);
    // A node may read fewer attributes than the type has: two extra outputs on a type of five get
    // the first two.
    if (entity->type->attributeCount < n) return;
    const uint32_t* sizes = entity->type->AttributeSizes();
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t wanted = NodeValueSize(activation, true, static_cast<uint32_t>(i + 1));
      // An output may be narrower than its attribute but not wider. All are checked before the
      // first is set, so a refusal leaves every output as it was.
      if (wanted != kUnknownValueSize && wanted > sizes[i]) {
        EnginePrint("ReadEntity::Activate - output %d wants %u bytes of a %u-byte attribute\n", i + 1, wanted, sizes[i]);
        return;
      }
    }
    // The flag's output may be declared wider than its 32 bits: the rest reads as 0.
    const uint32_t flagSize = NodeValueSize(activation, true, 0);
    if (flagSize != kUnknownValueSize && flagSize > static_cast<uint32_t>(kNullValueBytes)) return;
    alignas(4) uint8_t flag[kNullValueBytes] = {};
    flag[0] = entity->drivers ? 1 : 0;
    activation->context->SetOutput(activation, 0, flag);
    for (int32_t i = 0; i < n; ++i) activation->context->SetOutput(activation, i + 1, entity->table[i]);
    // Fired last, so that whatever it triggers finds the new values in place.
    activation->context->FireOutput(activation, 0);
  }
};

// Lives in the activation's private block and fetches the inputs afresh at each Drive, so the
// entity follows the graph while attached.
class DriveEntityDriver : public CEntityDriver {
 public:
  void Drive(float) override {
    const uint32_t* sizes = owner->type->AttributeSizes();
    for (uint32_t i = 0; i < owner->type->attributeCount; ++i) {
      // Input values 0 and 1 are the entity and the priority, so attribute i comes from input i +
      // 2. A null input leaves the attribute at its last value.
      const void* value = activation->context->GetInput(activation, static_cast<int32_t>(i + 2));
      if (value) std::memmove(owner->table[i], value, sizes[i]);
    }
  }
};
// The driver is constructed inside the private block, so it must not outgrow it.
static_assert(sizeof(DriveEntityDriver) <= static_cast<size_t>(NativeDataBlock(kSmallDataSize)));

// The sizes of input values 2 onward cover the attributes they drive.
bool InputsCoverAttributes(CBehaviourActivation* activation, const CEntityTypeDesc& type) {
  for (uint32_t i = 0; i < type.attributeCount; ++i) {
    // Drive copies the full attribute size, so a narrower input would be read past its end. Inputs
    // of unknown size are let through.
    const uint32_t size = NodeValueSize(activation, false, i + 2);
    if (size != kUnknownValueSize && size < type.AttributeSizes()[i]) return false;
  }
  return true;
}

// Event input 0 attaches the driver; any other input detaches it and fires the output of the same
// number, even if nothing was attached.
class DriveEntity : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    // Must be taken before AllocPrivate: afterwards privateData no longer tells whether the driver
    // has been constructed.
    const bool first = !activation->privateData;
    void* block = activation->AllocPrivate(24);
    if (!block) return;
    auto* driver = static_cast<DriveEntityDriver*>(block);
    if (first) {
      driver = new (block) DriveEntityDriver;
      // Read only when the driver is constructed; a later change of input value 1 does not move it
      // in the queue.
      driver->priority = static_cast<int32_t>(activation->InputWord(1));
      driver->activation = activation;
    }
    if (input != 0) {
      if (driver->owner) driver->Detach();
      activation->active = false;
      activation->context->FireOutput(activation, input);
      return;
    }
    CEntityInstance* entity = InputEntity(activation);
    // A start while already attached is ignored and fires nothing, which also keeps Attach from
    // linking the same driver twice.
    if (!entity || driver->owner) return;
    if (activation->context->ExtraInputValues(activation) != entity->type->attributeCount) return;
    if (!InputsCoverAttributes(activation, *entity->type)) {
      EnginePrint("DriveEntity::Activate - input values smaller than the attributes they drive\n");
      return;
    }
    driver->Attach(entity);
    activation->active = true;
    activation->context->FireOutput(activation, 0);
  }
  void Deactivate(CBehaviourActivation* activation) override {
    if (!activation->privateData) return;
    auto* driver = static_cast<DriveEntityDriver*>(activation->privateData);
    // Unlink before destroying, or the entity would keep a pointer into the private block. The
    // destructor is called by hand because the driver was built with placement new; the block is
    // not freed here.
    if (driver->owner) driver->Detach();
    driver->~DriveEntityDriver();
    activation->active = false;
  }
};

ReadEntity* theReadEntity = nullptr;
DriveEntity* theDriveEntity = nullptr;

}  // namespace

// Sizes 1, 2, 4, 3 give offsets 0, 2, 4, 8; the end at 11 is rounded up to a block size of 12.
uint32_t LayOutAttributes(const CEntityTypeDesc& type, uint32_t* offsets) {
  uint32_t offset = 0;
  for (uint32_t i = 0; i < type.attributeCount; ++i) {
    const uint32_t size = type.AttributeSizes()[i];
    if (size == 2) offset = (offset + 1) & ~1u;
    else if (size >= 3) offset = (offset + 3) & ~3u;
    if (offsets) offsets[i] = offset;
    offset += size;
  }
  return (offset + 3) & ~3u;
}

void CEntityInstance::Update(float dt) {
  // Drivers behind the head stay idle until those in front of them detach.
  if (drivers) drivers->Drive(dt);
}

// The driver must not be in a list yet, since its links are overwritten. Stepping along the
// address of each link makes insertion at the head the same as elsewhere. With 9, 5, 5 queued, a
// new 5 lands right after the 9.
void CEntityDriver::Attach(CEntityInstance* entity) {
  CEntityDriver** link = &entity->drivers;
  CEntityDriver* before = nullptr;
  while (*link && (*link)->priority > priority) {
    before = *link;
    link = &(*link)->next;
  }
  next = *link;
  prev = before;
  if (next) next->prev = this;
  *link = this;
  owner = entity;
  Attached();
}

void CEntityDriver::Detach() {
  if (!owner) return;
  // When the head leaves, the next driver takes over at the following Update.
  if (prev) prev->next = next;
  else owner->drivers = next;
  if (next) next->prev = prev;
  prev = next = nullptr;
  // Cleared before the hook runs, so Detached sees a driver that belongs to no entity; a second
  // Detach returns at once.
  owner = nullptr;
  Detached();
}

CEntityInstance* CBehaviourContainer::CreateEntityInstance(uint32_t typeId, bool fromPool) {
  CEntityTypeDesc* type = FindEntityType(typeId);
  if (!type) {
    EnginePrint("CBehaviourContainer::CreateEntityInstance - no entity type %u\n", typeId);
    return nullptr;
  }
  void* memory = fromPool ? (Pools().entities ? Pools().entities->Allocate() : nullptr)
                          : EngineAllocate(sizeof(CEntityInstance), "CEntityInstance");
  if (!memory) return nullptr;
  auto* instance = new (memory) CEntityInstance;
  // Remembered so that DestroyEntityInstance returns the memory to where it came from.
  instance->fromHost = !fromPool;
  instance->type = type;
  instance->container = this;
  instance->valuesSize = LayOutAttributes(*type, nullptr);
  // The extra 4 bytes here and the extra table entry below keep both requests above zero for a
  // type without attributes.
  instance->values = static_cast<uint8_t*>(EngineAllocate(static_cast<int32_t>(instance->valuesSize + 4), "EntityAttribValues"));
  instance->table = static_cast<uint8_t**>(EngineAllocate(static_cast<int32_t>(sizeof(uint8_t*) * (type->attributeCount + 1)), "EntityAttribTable"));
  // A handle is requested only once both blocks exist, so handle 0 covers every failure and one
  // clean-up path serves them all; EngineFree skips a null block.
  instance->handle = instance->values && instance->table ? AddHandle(instance, HandleKind::kEntity) : 0;
  if (!instance->handle) {
    EngineFree(instance->table);
    EngineFree(instance->values);
    if (fromPool) Pools().entities->Free(memory);
    else EngineFree(memory);
    return nullptr;
  }
  std::memset(instance->values, 0, instance->valuesSize + 4);
  // Room for kMaxAttributes offsets; a type passed here must not declare more.
  uint32_t offsets[kMaxAttributes];
  LayOutAttributes(*type, offsets);
  // The table points into the value block, so that block must stay in place as long as the
  // instance lives.
  for (uint32_t i = 0; i < type->attributeCount; ++i) instance->table[i] = instance->values + offsets[i];
  instance->next = entities;
  if (entities) entities->prev = instance;
  entities = instance;
  return instance;
}

void CBehaviourContainer::DestroyEntityInstance(CEntityInstance* instance) {
  // Drivers go first, because Detach writes to the entity's list head and lets each owner forget
  // the entity.
  if (!instance) return;
  while (instance->drivers) instance->drivers->Detach();
  EngineFree(instance->table);
  EngineFree(instance->values);
  RemoveHandle(instance->handle);
  if (instance->prev) instance->prev->next = instance->next;
  else if (entities == instance) entities = instance->next;
  if (instance->next) instance->next->prev = instance->prev;
  // Copied out because the member may not be read once the destructor has run.
  const bool fromHost = instance->fromHost;
  instance->~CEntityInstance();
  if (fromHost) EngineFree(instance);
  else Pools().entities->Free(instance);
}

void RegisterEntityLibrary() {
  CBehaviourLibrary* library = FindLibraryByNumber(192);
  if (!library) return;
  // Created once and kept across repeated registrations until ReleaseEntityLibrary.
  if (!theReadEntity) theReadEntity = new ReadEntity;
  if (!theDriveEntity) theDriveEntity = new DriveEntity;
  library->RegisterBehaviour(kReadEntityId, theReadEntity);
  library->RegisterBehaviour(kDriveEntityId, theDriveEntity);
  library->ReportUnregistered();
}

void ReleaseEntityLibrary() {
  delete theReadEntity;
  delete theDriveEntity;
  theReadEntity = nullptr;
  theDriveEntity = nullptr;
}
