/*
 * Checks both ends of the index before touching the array.
 */
#include "automation/zyv_value_holder.h"

int32_t CZYVValueHolder::Get(int k) const { return k >= 0 && k < kCapacity ? values[k] : 0; }

void CZYVValueHolder::Set(int k, int32_t value) {
  if (k >= 0 && k < kCapacity) values[k] = value;
}
