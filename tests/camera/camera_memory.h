#pragma once
// The camera's objects come from the scripts' memory category, which the
// match opens; the camera tests open it themselves.

#include <gtest/gtest.h>

#include "platform/memory/memory.h"

inline void CAMTEST_OpenScriptsCategory() {
  if (!CNSMem::Instance()) {
    ASSERT_TRUE(CNSMem::Init());
  }
  if (!CNSMem::IsCategoryActive(MEMCAT_SCRIPTS)) CNSMem::CreateCategory(MEMCAT_SCRIPTS, 0, "MP_SCRIPTS", 0, 0);
}

// The hilights' category as well.
inline void CAMTEST_OpenCameraCategories() {
  CAMTEST_OpenScriptsCategory();
  if (!CNSMem::IsCategoryActive(MEMCAT_COVERAGE)) CNSMem::CreateCategory(MEMCAT_COVERAGE, 0, "MP_COVERAGE", 0, 0);
}
