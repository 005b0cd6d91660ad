#pragma once
// The headers nearly every test includes, compiled once for all the test
// programs (parsing GoogleTest alone costs a test file more than a second).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
