/*
 * Checks the tables that map a type name to its constructor and release function. There are two of
 * them, for module objects and for runtime allocations, and both are global, so the fixture
 * destroys them after each test and then uses the ledger to prove that no block is left.
 */
#include "qxgl/core/runtime_types.h"

#include <gtest/gtest.h>

#include "qxgl/library_ledger.h"

namespace {

// These functions are registered and compared by address but not called, so their bodies can stay
// empty.
void ConstructModel(void*, DynamicLoader*, const char*) {}
void ReleaseModel(void*) {}
void ConstructTexture(void*, DynamicLoader*, const char*) {}
void ReleaseTexture(void*) {}
// The allocation table takes functions of other signatures than the object table, hence this
// separate pair.
void* AllocateState(const char*, DynamicLoader*, uintptr_t*, bool*, const char*) { return nullptr; }
void FreeState(void*, uintptr_t) {}

class RuntimeTypesTest : public testing::Test {
 protected:
  // The tables outlive the fixture but their blocks are counted by its ledger, so they must be
  // emptied here, while the ledger still exists.
  void TearDown() override {
    QXGL::DestroyRuntimeTypes(QXGL::ModuleObjectTypeTable());
    QXGL::DestroyRuntimeTypes(QXGL::RuntimeAllocTypeTable());
    EXPECT_TRUE(ledger.live.empty());
  }
  LibraryLedger ledger;
};

TEST_F(RuntimeTypesTest, RegisteredTypesGiveTheirFunctionsAndUnknownTypesNone) {
  auto& objects = QXGL::ModuleObjectTypeTable();
  ASSERT_TRUE(QXGL::RegisterRuntimeType(objects, "Model", ConstructModel, ReleaseModel));
  ASSERT_TRUE(QXGL::RegisterRuntimeType(objects, "QXGL::TAR", ConstructTexture, ReleaseTexture));
  EXPECT_EQ(QXGL::FindRuntimeConstructor(objects, "Model"), &ConstructModel);
  EXPECT_EQ(QXGL::FindRuntimeDestructor(objects, "Model"), &ReleaseModel);
  EXPECT_EQ(QXGL::FindRuntimeConstructor(objects, "QXGL::TAR"), &ConstructTexture);
  EXPECT_EQ(QXGL::FindRuntimeConstructor(objects, "RenderMethod"), nullptr);
  EXPECT_EQ(QXGL::FindRuntimeDestructor(objects, ""), nullptr);
}

TEST_F(RuntimeTypesTest, TheTwoTablesAreApart) {
  ASSERT_TRUE(QXGL::RegisterRuntimeType(QXGL::RuntimeAllocTypeTable(), "QXGL::GeoPrimState", AllocateState,
                                        FreeState));
  EXPECT_EQ(QXGL::FindRuntimeConstructor(QXGL::RuntimeAllocTypeTable(), "QXGL::GeoPrimState"), &AllocateState);
  EXPECT_EQ(QXGL::FindRuntimeDestructor(QXGL::RuntimeAllocTypeTable(), "QXGL::GeoPrimState"), &FreeState);
  EXPECT_EQ(QXGL::FindRuntimeConstructor(QXGL::ModuleObjectTypeTable(), "QXGL::GeoPrimState"), nullptr);
}

TEST_F(RuntimeTypesTest, UnregisteringRemovesBothFunctions) {
  auto& objects = QXGL::ModuleObjectTypeTable();
  QXGL::RegisterRuntimeType(objects, "Model", ConstructModel, ReleaseModel);
  QXGL::RegisterRuntimeType(objects, "QXGL::TAR", ConstructTexture, ReleaseTexture);
  QXGL::UnregisterRuntimeType(objects, "Model");
  EXPECT_EQ(QXGL::FindRuntimeConstructor(objects, "Model"), nullptr);
  EXPECT_EQ(QXGL::FindRuntimeDestructor(objects, "Model"), nullptr);
  EXPECT_EQ(QXGL::FindRuntimeDestructor(objects, "QXGL::TAR"), &ReleaseTexture);
  // Removing an unknown name has to be accepted quietly.
  QXGL::UnregisterRuntimeType(objects, "never registered");
}

TEST_F(RuntimeTypesTest, ATypeThatOnlyOnePoolCouldTakeIsNotRegistered) {
  auto& objects = QXGL::ModuleObjectTypeTable();
  // The third allocation fails, after the constructor is already stored. Registration then has to
  // take the constructor out again, or the type could be built but not released.
  ledger.failAfter = 2;  // the constructor's entry and table; no room for the release function
  EXPECT_FALSE(QXGL::RegisterRuntimeType(objects, "Model", ConstructModel, ReleaseModel));
  ledger.failAfter = -1;
  EXPECT_EQ(QXGL::FindRuntimeConstructor(objects, "Model"), nullptr);
  EXPECT_EQ(objects.constructors.Count(), 0);
}

TEST_F(RuntimeTypesTest, DestroyingATableFreesEverything) {
  QXGL::RegisterRuntimeType(QXGL::ModuleObjectTypeTable(), "Model", ConstructModel, ReleaseModel);
  // TearDown destroys the same table once more, so a second destroy must do no harm.
  QXGL::DestroyRuntimeTypes(QXGL::ModuleObjectTypeTable());
  EXPECT_TRUE(ledger.live.empty());
  EXPECT_EQ(QXGL::FindRuntimeConstructor(QXGL::ModuleObjectTypeTable(), "Model"), nullptr);
}

}  // namespace
