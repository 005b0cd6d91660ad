/*
 * Checks which functions the platform installs in the sound library: its lock pair and one
 * configuration callback. Both live in library-wide state, so the lock test expects no pair at its
 * start and removes its own at the end.
 */
#include "platform/app/sound_hooks.h"

#include <gtest/gtest.h>

#include "sound/core/sound.h"

namespace {

// Serves as a foreign lock that differs from the installed one by address.
int otherLock() { return 1; }
void configCallback() {}

TEST(SoundHooks, TheLockFunctionsGuardTheLibrarysMutex) {
  EXPECT_EQ(SND_lockfunction(), nullptr);
  EXPECT_EQ(SND_setlockhooks(), 0);
  SndLockFunction lock = SND_lockfunction();
  SndLockFunction unlock = SND_unlockfunction();
  ASSERT_NE(lock, nullptr);
  ASSERT_NE(unlock, nullptr);
  EXPECT_EQ(lock(), 0);
  EXPECT_EQ(unlock(), 0);
  // Installing again must leave the same pair in place.
  SND_setlockhooks();
  EXPECT_EQ(SND_lockfunction(), lock);
  SND_setlockfunctions(otherLock, otherLock);
  SND_setlockhooks();
  EXPECT_EQ(SND_lockfunction(), lock) << "a foreign pair is replaced";
  SND_setlockfunctions(nullptr, nullptr);
}

TEST(SoundHooks, StartingTheServiceEmptiesTheThirdConfigurationCallback) {
  for (int slot = 0; slot < SND_CONFIG_CALLBACKS; ++slot) SND_setconfigcallback(slot, configCallback);
  EXPECT_EQ(SND_startservice(), 0);
  // A second start must succeed as well.
  EXPECT_EQ(SND_startservice(), 0);
  for (int slot = 0; slot < SND_CONFIG_CALLBACKS; ++slot) {
    if (slot == 2) {
      EXPECT_NE(SND_configcallback(slot), configCallback);
      ASSERT_NE(SND_configcallback(slot), nullptr);
      // The replacement must be callable, since the slot is not simply set to null.
      SND_configcallback(slot)();
    } else {
      EXPECT_EQ(SND_configcallback(slot), configCallback) << slot;
    }
  }
}

}  // namespace
