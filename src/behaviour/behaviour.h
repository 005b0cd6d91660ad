#pragma once
// The interfaces of native behaviours and functions.

#include <cstdint>

class CBehaviourActivation;

constexpr uint32_t kCompositeKind = 0xaabbcc22u;

class IBehaviour {
 public:
  virtual ~IBehaviour() = default;
  // An event arrived on event input `input` (0-based).
  virtual void Activate(CBehaviourActivation* activation, int32_t input) = 0;
  virtual void Update(CBehaviourActivation* activation, float dt) {
    (void)activation;
    (void)dt;
  }
  virtual void Deactivate(CBehaviourActivation* activation) { (void)activation; }
  virtual uint32_t Kind() const { return 0; }
};

class IBehaviourFunction {
 public:
  virtual ~IBehaviourFunction() = default;
  // arguments: fixed arguments first, then extraCount extra ones; result has
  // the declared result size.
  virtual void Call(const void* const* arguments, void* result, int32_t extraCount) = 0;
};
