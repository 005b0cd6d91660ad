#pragma once
// Entity instances (one value per attribute of a declared entity type), the
// prioritised drivers that write them, and the read-entity and drive-entity
// behaviours (element numbers 192 and 193). Graph values name an entity by
// its handle.

#include <cstdint>

#include "behaviour/records.h"
#include "behaviour/runtime.h"

class CEntityDriver;

class CEntityInstance {
 public:
  // Runs the first (highest-priority) driver.
  void Update(float dt);
  uint8_t* Values() const { return values; }

  uint32_t valuesSize = 0;
  uint8_t* values = nullptr;
  uint8_t** table = nullptr;
  CEntityDriver* drivers = nullptr;
  CEntityTypeDesc* type = nullptr;
  CBehaviourContainer* container = nullptr;
  CEntityInstance* prev = nullptr;
  CEntityInstance* next = nullptr;
  bool fromHost = false;
  uint32_t handle = 0;
};

constexpr uint32_t kMaxAttributes = 256;

// The attribute offsets of a type (declaration order; 2-byte attributes at
// even offsets, 3 bytes and more at multiples of 4) and the value block size
// (a multiple of 4). `offsets` holds attributeCount entries or is null.
uint32_t LayOutAttributes(const CEntityTypeDesc& type, uint32_t* offsets);

class CEntityDriver {
 public:
  virtual ~CEntityDriver() = default;
  virtual void Attached() {}
  virtual void Detached() {}
  virtual void Drive(float dt) { (void)dt; }
  virtual void Reserved1() {}
  virtual void Reserved2() {}

  // In front of every driver of lower or equal priority.
  void Attach(CEntityInstance* entity);
  void Detach();

  CEntityDriver* prev = nullptr;
  CEntityDriver* next = nullptr;
  CEntityInstance* owner = nullptr;
  int32_t priority = 0;
  CBehaviourActivation* activation = nullptr;
};

// Registration of library 192 (read-entity 0xc00000, drive-entity 0xc10000).
void RegisterEntityLibrary();
void ReleaseEntityLibrary();
