/*
 * Compares addresses by id alone and keeps each name in a fixed buffer inside the object.
 */
#include "net/nil/address.h"

#include <cstring>

#include "platform/runtime/debug_break.h"

// A refused text still sets the id; the name then stays empty.
NILAddress::NILAddress(const char* text, int32_t addressId) : id(addressId) { SetName(text); }

bool NILAddress::Matches(const NILAddress* other) const { return other && other->id == id; }

const char* NILAddress::SetName(const char* text) {
  if (!text) {
    name[0] = 0;
    return nullptr;
  }
  size_t length = std::strlen(text);
  if (length > kNameChars) {
    DebugBreakIfDebugged("NILAddress::SetName - name of %zu characters\n", length);
    return nullptr;
  }
  std::memcpy(name, text, length + 1);
  return text + length + 1;
}

NILAddress* NILAll() {
  // Built on the first call and shared afterwards.
  static NILAllAddress all;
  return &all;
}
