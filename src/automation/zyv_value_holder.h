#pragma once
// Least settings value holder: an array of int values; the pages' automation
// members that read and write it are not there yet.

#include <cstdint>

class CZYVValueHolder {
 public:
  static constexpr int kCapacity = 64;

  // 0 for a position outside the array.
  int32_t Get(int k) const;
  // A position outside the array is ignored.
  void Set(int k, int32_t value);

 private:
  int32_t values[kCapacity] = {};
};
