/*
 * Passes the address-word functions on to one registry, made on the first call, so a number given
 * out here is looked up and ended in the same place.
 */
#include "qxgl/methods/address_word.h"

namespace QXGL {

namespace {

AddressWordRegistry& TheRegistry() {
  static AddressWordRegistry registry("QXGL");
  return registry;
}

}  // namespace

uint32_t AddressWord(const void* address) { return TheRegistry().Word(address); }

void* WordAddress(uint32_t word) { return TheRegistry().Address(word); }

void ForgetAddressWord(uint32_t& word, uint32_t value) { TheRegistry().Forget(word, value); }

int32_t RegisteredAddressCount() { return TheRegistry().Count(); }

}  // namespace QXGL
