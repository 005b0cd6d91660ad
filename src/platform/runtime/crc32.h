#pragma once
// The platform's 32-bit check value of a byte block (file system, disk cache,
// animation queues).

#include <cstdint>

// The CRC-32/BZIP2 register run over the bytes without the 32 appended zero
// bits: the CRC-32/BZIP2 of all bytes but the last four, XORed with the last
// four read big-endian. 0 when length is below 4.
uint32_t CRC32_compute(const void* data, int32_t length);
