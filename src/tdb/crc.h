#pragma once
// The image checks: CRC-32/MPEG-2 (polynomial 0x04C11DB7, most significant bit
// first, register preset to 0xFFFFFFFF, no reflection, no final exclusive-or).
// The nine ASCII digits 1 to 9 give 0x0376E6E7.

#include <cstddef>
#include <cstdint>

constexpr uint32_t TDB_CRC_START = 0xFFFFFFFFu;

// Runs the register over the bytes and returns it.
uint32_t TDB_Crc(uint32_t crc, const void* data, size_t size);
