#pragma once
// Message responses: what an object or a package does when a message
// arrives, as a short list of commands.

#include <cstddef>
#include <cstdint>

#include "lib/cmn/feng/fe_list.h"

// The engine's tagged memory holds every command and its text.
struct FECommand {
  uint32_t code = 0;
  uint32_t param = 0;
  char* text = nullptr;  // owned, whatever the code; the package name of codes 512-514 and 516
  int32_t target = 0;
};

class FEMessageResponse : public FEListNode {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* record);
  ~FEMessageResponse() override;

  // Sizes the command list to count empty commands (freeing the old ones and
  // their texts); false, with no commands, when the memory is not there.
  bool Resize(uint32_t count);
  // False when the copy's memory is not there (the command keeps no text).
  bool SetText(uint32_t index, const char* value);
  // Null when the memory is not there.
  FEMessageResponse* Copy() const;
  // Index of the first command of that code, -1 when absent.
  int FindCommand(uint32_t code) const;

  uint32_t messageId = 0;
  uint32_t count = 0;
  FECommand* commands = nullptr;
};

// The first response of a list to the id, or null.
FEMessageResponse* FEFindResponse(const FEList& responses, uint32_t messageId);

struct FEMsgTargetList {
  uint32_t messageId = 0;
  uint32_t capacity = 0;
  uint32_t count = 0;
  class FEObject** objects = nullptr;
};

uint32_t FEMessageResponse_PoolUsed();
