#pragma once
// The handler objects of one native library and the helpers its natives
// share: arguments and results as raw values, input values read within the
// bytes their node declares, and output values handed over in a zero-padded
// buffer the size of any value (the context copies the declared size).

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "behaviour/behaviour.h"
#include "behaviour/runtime.h"

// A native function's body: the arguments, the result buffer, the extra
// argument count and the result size the descriptor declares.
using NativeFunctionBody = void (*)(const void* const* arguments, void* result, int32_t extraCount,
                                    uint32_t resultSize);

struct NativeFunctionEntry {
  uint16_t element;
  uint16_t fixedArguments;  // the fewest fixed arguments the body reads
  uint16_t resultBytes;     // the fewest result bytes the body writes
  NativeFunctionBody body;
};

struct NativeBehaviourEntry {
  uint16_t element;
  IBehaviour* (*make)();
};

template <typename T>
IBehaviour* MakeNativeBehaviour() {
  return new T;
}

class NativeFunction : public IBehaviourFunction {
 public:
  NativeFunction(NativeFunctionBody body, uint32_t resultSize) : body_(body), resultSize_(resultSize) {}
  void Call(const void* const* arguments, void* result, int32_t extraCount) override {
    body_(arguments, result, extraCount, resultSize_);
  }

 private:
  NativeFunctionBody body_;
  uint32_t resultSize_;
};

class NativeSet {
 public:
  // Finds library `number`, makes one handler per native its library
  // declares with a fitting shape, registers each under element << 16 and
  // reports what stayed unregistered. Nothing without the library.
  void Register(uint16_t number, std::span<const NativeBehaviourEntry> behaviourEntries,
                std::span<const NativeFunctionEntry> functionEntries);
  void Release();
  int32_t HandlerCount() const { return static_cast<int32_t>(behaviours_.size() + functions_.size()); }

 private:
  std::vector<IBehaviour*> behaviours_;
  std::vector<IBehaviourFunction*> functions_;
};

template <typename T>
T NativeArgument(const void* const* arguments, int32_t index) {
  T value;
  std::memcpy(&value, arguments[index], sizeof value);
  return value;
}

template <typename T>
void NativeResult(void* result, const T& value) {
  std::memcpy(result, &value, sizeof value);
}

// Input value `input` of an activation, its bytes beyond what the node
// declares (or all of them without a value) read as 0.
void ReadNativeInput(CBehaviourActivation* activation, int32_t input, void* out, uint32_t size);

template <typename T>
T NativeInput(CBehaviourActivation* activation, int32_t input) {
  T value;
  ReadNativeInput(activation, input, &value, sizeof value);
  return value;
}

// Output `output` = the `size` bytes at `value`, zero-padded to any size the
// node declares.
void WriteNativeOutput(CBehaviourActivation* activation, int32_t output, const void* value, uint32_t size);

template <typename T>
void NativeOutput(CBehaviourActivation* activation, int32_t output, const T& value) {
  WriteNativeOutput(activation, output, &value, sizeof value);
}

inline void NativeFire(CBehaviourActivation* activation, int32_t output) {
  activation->context->FireOutput(activation, output);
}
