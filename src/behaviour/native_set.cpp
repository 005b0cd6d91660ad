/*
 * Connects native handlers to a behaviour library and moves values between natives and graph
 * nodes. Register creates the handlers and hands their pointers to the library, while the set
 * keeps ownership until Release deletes them. At run time the read and write helpers use the size
 * a node declares to bound each copy.
 */
#include "behaviour/native_set.h"

#include <algorithm>

#include "behaviour/engine_host.h"
#include "behaviour/graph.h"
#include "behaviour/registry.h"

void NativeSet::Register(uint16_t number, std::span<const NativeBehaviourEntry> behaviourEntries,
                         std::span<const NativeFunctionEntry> functionEntries) {
  CBehaviourLibrary* library = FindLibraryByNumber(number);
  if (!library) return;
  // Comes after the library check, so a missing library leaves the current handlers in place.
  Release();
  for (const NativeBehaviourEntry& entry : behaviourEntries) {
    behaviours_.push_back(entry.make());
    library->RegisterBehaviour(static_cast<uint32_t>(entry.element) << 16, behaviours_.back());
  }
  for (const NativeFunctionEntry& entry : functionEntries) {
    const uint32_t id = static_cast<uint32_t>(entry.element) << 16;
    const CFunctionDesc* desc = FindFunction(id);
    // The lookup by id names no library, so membership is checked separately.
    if (!desc || !library->Contains(entry.element)) continue;
    // A declaration narrower than what the native reads or writes would let
    // it run past its arguments or its result: it stays unregistered.
    if (desc->fixedArguments < entry.fixedArguments || desc->resultSize < entry.resultBytes) {
      EnginePrint("NativeSet::Register - function %u declares %u arguments and %u result bytes, needs %u and %u\n",
                  id, desc->fixedArguments, desc->resultSize, entry.fixedArguments, entry.resultBytes);
      continue;
    }
    // The body is given the declared result size, which may be larger than its minimum.
    functions_.push_back(new NativeFunction(entry.body, desc->resultSize));
    library->RegisterFunction(id, functions_.back());
  }
  library->ReportUnregistered();
}

void NativeSet::Release() {
  for (IBehaviour* handler : behaviours_) delete handler;
  for (IBehaviourFunction* handler : functions_) delete handler;
  behaviours_.clear();
  functions_.clear();
}

void ReadNativeInput(CBehaviourActivation* activation, int32_t input, void* out, uint32_t size) {
  // Cleared first, so a missing or short value reads as zeros: 12 bytes asked of a 4-byte input
  // give 4 copied and 8 zero.
  std::memset(out, 0, size);
  const void* value = activation->context->GetInput(activation, input);
  if (!value) return;
  const uint32_t declared = NodeValueSize(activation, false, static_cast<uint32_t>(input));
  std::memcpy(out, value, declared == kUnknownValueSize ? size : std::min(size, declared));
}

void WriteNativeOutput(CBehaviourActivation* activation, int32_t output, const void* value, uint32_t size) {
  const uint32_t declared = NodeValueSize(activation, true, static_cast<uint32_t>(output));
  // A larger declared size would make the context read past the padded buffer, so the output is
  // left unset.
  if (declared != kUnknownValueSize && declared > static_cast<uint32_t>(kNullValueBytes)) return;
  alignas(8) uint8_t padded[kNullValueBytes] = {};
  std::memcpy(padded, value, std::min<uint32_t>(size, kNullValueBytes));
  activation->context->SetOutput(activation, output, padded);
}
