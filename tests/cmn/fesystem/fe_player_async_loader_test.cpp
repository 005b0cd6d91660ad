/*
 * Checks the front-end player's load slots twice, first over a source whose loads are finished by
 * hand and then over the platform's own loader with a real archive. A slot goes from empty through
 * loading to ready or failed, and its data can be had only when it is ready. Loading into a used
 * slot drops what was there, and releasing cancels a load still under way. CopyUnpacked gives the
 * caller a separate block, unpacked where the data was packed.
 */
#include "cmn/fesystem/fe_player_async_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "archive_files.h"
#include "captured_errors.h"
#include "fe_game_folder.h"
#include "platform/files/asyncload.h"
#include "manual_load_source.h"
#include "platform/files/pack.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

class FEPlayerAsyncLoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The slots' blocks and copies come from the front end's memory category.
    if (!CNSMem::Instance()) {
      // The memory categories outlast a single test, so they are set up by whichever test runs
      // first and found in place by the others.
      ASSERT_TRUE(CNSMem::Init());
    }
    CNSMem::Get(0);
    // Eleven slots, numbered 0 to 10, fed by the manual source in place of the platform's loader.
    ASSERT_TRUE(loader.Init(11, &source));
  }
  // Cancels what is still pending while the source is alive. The source is also declared before
  // the loader, so it is destroyed after it.
  void TearDown() override { loader.ReleaseAll(); }
  ManualLoadSource source;
  FEPlayerAsyncLoader loader;
};

TEST_F(FEPlayerAsyncLoaderTest, SlotsMoveFromEmptyThroughLoadingToReady) {
  EXPECT_FALSE(loader.IsReady(1));
  EXPECT_EQ(loader.GetData(1), nullptr);
  loader.Load(1, "gamedata/jerseys.viv|uni0010.viv");
  ASSERT_EQ(source.live.size(), 1u);
  EXPECT_EQ(source.live[0]->path, "gamedata/jerseys.viv|uni0010.viv");
  EXPECT_FALSE(loader.IsReady(1)) << "a working load is not ready";
  source.Finish(0, {1, 2, 3});
  EXPECT_TRUE(loader.IsReady(1));
  ASSERT_NE(loader.GetData(1), nullptr);
  EXPECT_EQ(loader.GetSize(1), 3);
  loader.Release(1);
  // Releasing a ready slot also removes the load from the source, and the slot reads as empty
  // again.
  EXPECT_TRUE(source.live.empty());
  EXPECT_FALSE(loader.IsReady(1));
}

TEST_F(FEPlayerAsyncLoaderTest, ALoadOverAPendingOneCancelsIt) {
  loader.Load(1, "first");
  loader.Load(1, "second");
  // One live load, not two: the first was cancelled in the source and not just forgotten by the
  // slot.
  ASSERT_EQ(source.live.size(), 1u);
  EXPECT_EQ(source.live[0]->path, "second");
}

TEST_F(FEPlayerAsyncLoaderTest, AFailedSlotIsNeverReady) {
  loader.Load(0, "FACE9999.viv");
  // The state is set directly because a failed load brings no bytes.
  source.live[0]->state = FEPlayerLoadSource::kFailed;
  EXPECT_FALSE(loader.IsReady(0));
  EXPECT_TRUE(loader.IsFailed(0));
  EXPECT_EQ(loader.GetData(0), nullptr);
  // The length starts at -1 to prove that a refused copy writes 0 and does not leave the caller's
  // value standing.
  int32_t length = -1;
  EXPECT_EQ(loader.CopyUnpacked(0, &length), nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(FEPlayerAsyncLoaderTest, ReleaseAllCancelsEverySlotAndSlotsOutsideAreRefused) {
  for (int slot = 0; slot < 11; ++slot) loader.Load(slot, "x");
  loader.Load(11, "outside");
  loader.Load(-1, "outside");
  // The count stays at the eleven valid loads, so slots 11 and -1 never reached the source.
  EXPECT_EQ(source.live.size(), 11u);
  EXPECT_FALSE(loader.IsReady(11));
  loader.ReleaseAll();
  EXPECT_TRUE(source.live.empty());
}

TEST_F(FEPlayerAsyncLoaderTest, CopyUnpackedUnpacksPackedDataAndCopiesPlainData) {
  std::vector<uint8_t> plain(5000);
  // A slowly changing, repeating pattern, so that packing has something to shorten and a misplaced
  // run would still be seen.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i % 7 + i / 900);
  std::vector<uint8_t> packed(PACK_bound(plain.size()));
  const int32_t packedLength = PACK_pack(plain.data(), static_cast<int32_t>(plain.size()), packed.data(), true);
  ASSERT_GT(packedLength, 0);
  packed.resize(static_cast<size_t>(packedLength));
  // Both rounds must end in the same 5000 bytes. The second load goes into slot 2 while it still
  // holds the first, and the newest load is the last one in the source's list.
  for (const auto& bytes : {packed, plain}) {
    loader.Load(2, "equipment");
    source.Finish(source.live.size() - 1, bytes);
    int32_t length = 0;
    void* copy = loader.CopyUnpacked(2, &length);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(length, static_cast<int32_t>(plain.size()));
    EXPECT_EQ(std::memcmp(copy, plain.data(), plain.size()), 0);
    // The copy belongs to the caller and must be freed here; releasing the slot does not cover it.
    MEM_free(copy);
  }
}

TEST_F(FEPlayerAsyncLoaderTest, DataThatDoesNotUnpackGivesNothing) {
  std::vector<uint8_t> plain(600, 0x41);
  std::vector<uint8_t> packed(PACK_bound(plain.size()));
  packed.resize(static_cast<size_t>(PACK_pack(plain.data(), 600, packed.data(), true)));
  // Half of the packed bytes are cut off, so the data still starts like packed data but cannot be
  // decoded to its full size.
  packed.resize(packed.size() / 2);
  loader.Load(3, "cut");
  source.Finish(0, packed);
  // The capture must exist before the copy is tried, or the decoder's report would go past it.
  ErrorCapture errors;
  int32_t length = -1;
  EXPECT_EQ(loader.CopyUnpacked(3, &length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_NE(errors.reports().find("PACK_decode"), std::string::npos);
}

}  // namespace

namespace {

// The platform's own loader behind the slots: a member of an open archive in
// the game folder arrives whole, a missing member fails and is never ready.
class FEPlayerAsyncLoaderPlatform : public FEGameFolder {
 protected:
  void SetUp() override {
    // The base fills in the game folder setting, which the next steps pass to the loader and write
    // the archive under.
    FEGameFolder::SetUp();
    writeArchive(game / "gamedata" / "jerseys.viv", {{"uni0020.viv", patternOf(3000)}});
    ASYNCLOAD_setfolders(&g_AsyncLoader, g_Settings.gameFolder, g_Settings.installFolder);
    ASYNCLOAD_init(&g_AsyncLoader);
    // Members load through their open archive, as the front-end player keeps it.
    ASSERT_TRUE(FILELOC_openbig("gamedata/jerseys.viv", 0, 150, &archive));
    // No source is given, so the slots use the platform's loader set up above.
    ASSERT_TRUE(loader.Init(2));
  }
  void TearDown() override {
    // Teardown runs backwards: slots let go of their loads, then the archive closes, then the
    // loader stops, and the base closes the file system last.
    loader.ReleaseAll();
    // The handle is still 0 if SetUp stopped before the archive was opened.
    if (archive) FILELOC_closebig(archive, 150);
    ASYNCLOAD_shutdown(&g_AsyncLoader);
    ASYNCLOAD_destroy(&g_AsyncLoader);
    FEGameFolder::TearDown();
  }
  static std::vector<uint8_t> patternOf(size_t size) {
    std::vector<uint8_t> bytes(size);
    // The second term breaks the repeat every 256 bytes: byte 0 is 0, while byte 256 is 1792 + 1,
    // which is 1 after the cut to eight bits. A block delivered at the wrong place would therefore
    // differ.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
  }
  // Polls the slot as the front end does, ten seconds at most.
  void Settle(int slot) {
    // Gives up quietly after its thousand waits and leaves it to the checks that follow to report
    // a slot that never settled.
    for (int i = 0; i < 1000 && !loader.IsReady(slot) && !loader.IsFailed(slot); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FEPlayerAsyncLoader loader;
  int32_t archive = 0;
};

TEST_F(FEPlayerAsyncLoaderPlatform, AnArchiveMemberArrivesWholeAndAMissingFileFails) {
  loader.Load(0, "gamedata/jerseys.viv|uni0020.viv");
  // The archive itself is open and only the member is missing. Its failure must not disturb the
  // load in the other slot.
  loader.Load(1, "gamedata/jerseys.viv|uni9990.viv");
  Settle(0);
  Settle(1);
  ASSERT_TRUE(loader.IsReady(0));
  ASSERT_EQ(loader.GetSize(0), 3000);
  const std::vector<uint8_t> want = patternOf(3000);
  EXPECT_EQ(std::memcmp(loader.GetData(0), want.data(), want.size()), 0);
  EXPECT_FALSE(loader.IsReady(1));
  EXPECT_TRUE(loader.IsFailed(1));
}

}  // namespace
