#pragma once
// The platform's random generator.

#include <cstdint>

void RAND_seed(uint32_t seed);
uint32_t RAND_getseed();
