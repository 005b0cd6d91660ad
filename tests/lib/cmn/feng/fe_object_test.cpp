/*
 * Tests the building blocks of the menu objects: packed colours, the position setter, the slot
 * pool, named lists and cloning. An image with one finished position track serves both the setter
 * and the clone tests, since setting a position must also update the script's base key. Several
 * tests delete what they create themselves, and the order matters where a clone borrows its
 * source's keys.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fng_fixtures.h"
#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/feng/fe_package_reader.h"
#include "lib/cmn/feng/fe_pool.h"
#include "platform/memory/memory.h"
#include "platform/text/name_hash.h"

namespace {

TEST(FEObjectTest, ColourPacksClampedChannelsAlphaFirst) {
  struct Row {
    FEColor colour;
    uint32_t packed;
  };
  // The fields are listed blue, green, red, alpha. The first row clamps to 255, 0, 128 and 255,
  // which packs as 0xFF8000FF.
  const Row rows[] = {
      {{300, -5, 128, 256}, 0xFF8000FF},
      {{300, -5, 128, -1}, 0x008000FF},
      {{0, 0, 0, 255}, 0xFF000000},
      {{1, 2, 3, 4}, 0x04030201},
  };
  for (const Row& row : rows) EXPECT_EQ(FEColor_Pack(row.colour), row.packed);
  const FEColor back = FEColor_FromPacked(0x80FF4020);
  EXPECT_EQ(back.b, 0x20);
  EXPECT_EQ(back.g, 0x40);
  EXPECT_EQ(back.r, 0xFF);
  EXPECT_EQ(back.a, 0x80);
  // a * b / 255 truncated: 255 and 128 give 128, 128 and 128 give 64; 300 is taken as 255, -5 as 0.
  const FEColor m = FEColor_Modulate({255, 300, -5, 128}, {128, 255, 200, 128});
  EXPECT_EQ(m.b, 128);
  EXPECT_EQ(m.g, 255);
  EXPECT_EQ(m.r, 0);
  EXPECT_EQ(m.a, 64);
}

// The caller deletes the returned object. The track starts finished so that a test can see the
// setter restart it.
FEObject* ImageWithPositionTrack() {
  FEObject* o = FEPackageReader::CreateObject(FE_IMAGE, 84);
  auto* s = new FEScript;
  s->SetScriptName("Init");
  s->AllocateTracks(1);
  s->tracks[0].valueType = FEVALUE_VECTOR3;
  s->tracks[0].valueSize = 12;
  // Counted in floats, not bytes: the position is read back through Floats(7), and the 12-byte
  // value is its three floats.
  s->tracks[0].offset = 7;
  s->tracks[0].SetFinished(true);
  o->scripts.Append(s);
  o->current = s;
  return o;
}

TEST(FEObjectTest, PositionWithin1e6SetsNoChangedBitButRewritesBaseKeys) {
  FEObject* o = ImageWithPositionTrack();
  const float start[3] = {10.0f, 20.0f, 30.0f};
  o->SetPosition(start, false);
  EXPECT_TRUE(o->flags & FEOBJ_CHANGED);
  o->flags = 0;
  o->current->tracks[0].SetFinished(true);
  // This literal rounds to the next float above 10, about 9.5e-7 away: a different value, yet
  // within the tolerance of 1e-6. The base key must take it exactly although the object doesn't
  // count as changed.
  const float nearly[3] = {10.0000005f, 20.0f, 30.0f};
  o->SetPosition(nearly, false);
  EXPECT_FALSE(o->flags & FEOBJ_CHANGED);
  float base[3];
  std::memcpy(base, o->current->tracks[0].base.value, sizeof(base));
  EXPECT_EQ(base[0], nearly[0]);
  EXPECT_FALSE(o->current->tracks[0].Finished());
  const float offset[3] = {1.0f, 0.0f, 0.0f};
  // With true the vector is added to the present position, and the base key moves along with it.
  o->SetPosition(offset, true);
  EXPECT_TRUE(o->flags & FEOBJ_CHANGED);
  EXPECT_FLOAT_EQ(o->Floats(7)[0], nearly[0] + 1.0f);
  std::memcpy(base, o->current->tracks[0].base.value, sizeof(base));
  EXPECT_FLOAT_EQ(base[0], nearly[0] + 1.0f);
  o->kind = 256;
  o->flags = 0;
  o->SetPosition(offset, true);
  EXPECT_EQ(o->flags, 0u) << "kinds 256 and above take no setter";
  delete o;
}

TEST(FEObjectTest, ThirtyThirdSlotOpensAChunkAndFreeingThirtyTwoDeletesIt) {
  // Chunks are counted per slot size, so slots of this size from another test would upset the
  // counts.
  constexpr uint32_t kSize = 4000;  // a size no other test uses
  std::vector<void*> slots;
  for (int i = 0; i < 32; ++i) slots.push_back(FESlotPool_Alloc(kSize));
  EXPECT_EQ(FESlotPool_ChunkCount(kSize), 1u);
  slots.push_back(FESlotPool_Alloc(kSize));
  EXPECT_EQ(FESlotPool_ChunkCount(kSize), 2u);
  // The newest chunk sits at the head: free the first chunk's 32 slots.
  for (int i = 0; i < 32; ++i) FESlotPool_Free(slots[static_cast<size_t>(i)], kSize);
  EXPECT_EQ(FESlotPool_ChunkCount(kSize), 1u);
  FESlotPool_Free(slots[32], kSize);
  EXPECT_EQ(FESlotPool_ChunkCount(kSize), 0u);
  // A size of zero gets no slot.
  EXPECT_EQ(FESlotPool_Alloc(0), nullptr);
}

TEST(FEObjectTest, FindByNameFoldsAsciiCaseOnlyAndUnlinkedNodesCarryTheMarker) {
  FEList list;
  auto* box = new FEListNode;
  box->SetName("Box");
  auto* accented = new FEListNode;
  // 0xC4 and 0xE4 are the two cases of one letter in Latin-1. They must not match each other,
  // while the ASCII letters after them still fold.
  accented->SetName("\xC4pple");
  list.Append(box);
  list.Append(accented);
  EXPECT_EQ(list.FindByName("bOX"), box);
  EXPECT_EQ(list.FindByName("\xE4pple"), nullptr);
  EXPECT_EQ(list.FindByName("\xC4PPLE"), accented);
  EXPECT_EQ(list.FindByPosition(1), accented);
  // Remove unlinks the node without deleting it, so the test deletes it at the end. The marker in
  // both links shows that the node is in no list, and a second removal is refused without changing
  // the count.
  list.Remove(box);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(box->next), 0xABADCAFEu);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(box->prev), 0xABADCAFEu);
  EXPECT_FALSE(list.RemoveIfPresent(box));
  EXPECT_EQ(list.count, 1u);
  delete box;
}

TEST(FEObjectTest, CloneCopiesResponsesScriptsAndSharesOrCopiesKeys) {
  FEObject* source = ImageWithPositionTrack();
  source->SetName("Source");
  FETrack& track = source->current->tracks[0];
  auto* key = new FEKey;
  key->time = 10;
  track.keys.Append(key);
  // Commands live in the engine's memory, the menus' category.
  CNSMem::Init();
  CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
  auto* response = new FEMessageResponse;
  response->messageId = 9;
  ASSERT_TRUE(response->Resize(1));
  response->commands[0].code = 513;
  response->SetText(0, "next.fng");
  source->responses.Append(response);
  // The sharing copy is made and deleted first. The second round clones the same source, so
  // deleting a borrower must leave the source's keys intact.
  for (bool share : {true, false}) {
    SCOPED_TRACE(share);
    FEObject* copy = source->Clone(share);
    EXPECT_NE(copy->id, source->id);
    EXPECT_EQ(copy->nameHash, NameHash("Source"));
    EXPECT_EQ(copy->kind, FE_IMAGE);
    ASSERT_NE(copy->current, nullptr);
    EXPECT_EQ(copy->current->id, NameHash("Init"));
    const FEKeyList& keys = copy->current->tracks[0].keys;
    // A sharing clone points at the source's key list and must not outlive it; otherwise the clone
    // has keys of its own. Resolve gives the list in use in either case.
    EXPECT_EQ(keys.borrowed != nullptr, share);
    EXPECT_EQ(keys.Resolve().head->time, 10);
    EXPECT_EQ(share, keys.Resolve().head == key);
    const FEMessageResponse* copied = FEFindResponse(copy->responses, 9);
    ASSERT_NE(copied, nullptr);
    EXPECT_STREQ(copied->commands[0].text, "next.fng");
    // Command texts are copied even when keys are shared, so each response has its own string.
    EXPECT_NE(copied->commands[0].text, response->commands[0].text);
    delete copy;
  }
  delete source;
}

TEST(FEObjectTest, GroupsCloneWithoutChildrenUnlessAsked) {
  auto* group = static_cast<FEGroup*>(FEPackageReader::CreateObject(FE_GROUP, 68));
  group->children.Append(FEPackageReader::CreateObject(FE_STRING, 68));
  // Clone leaves the children out even when asked to share keys; CloneWithChildren copies them
  // with their own types, here a string object.
  FEObject* bare = group->Clone(true);
  EXPECT_EQ(dynamic_cast<FEGroup*>(bare)->children.count, 0u);
  FEObject* full = group->CloneWithChildren(false);
  ASSERT_EQ(dynamic_cast<FEGroup*>(full)->children.count, 1u);
  EXPECT_NE(dynamic_cast<FEString*>(FEFirst<FEObject>(dynamic_cast<FEGroup*>(full)->children)), nullptr);
  delete bare;
  delete full;
  delete group;
}

}  // namespace
