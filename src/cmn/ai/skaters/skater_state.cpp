/*
 * Describes the skater records to the state streams, so that a record can be written, read back or
 * compared field by field. One constant field table serves every record; each record has its own
 * block, built from that table and kept at the index of the record's handle.
 * SKATER_CreateStateBlocks has to succeed first: until then the lookup gives null and an energy
 * restore answers false. The dump and the restore both find their block through SKATER_StateBlock.
 */
#include "cmn/ai/skaters/skater_state.h"

#include <iterator>

namespace {

constexpr int32_t kMask = 3;

// Covers the 4-byte int members. The offset is narrowed to 32 bits because the field entry stores
// it so.
constexpr StateField intField(size_t offset) { return {STATE_INT, kMask, static_cast<int32_t>(offset), 4}; }

// A field's offset is also its key: SKATER_RestoreEnergy finds energy by it. The object and role
// pointers and the team numbers are left out; SKATER_BindAll sets those again from the handle.
constexpr StateField kSkaterFields[] = {
    {SKATER_HANDLE_KIND, kMask, offsetof(Skater, next), 4},
    {SKATER_HANDLE_KIND, kMask, offsetof(Skater, link), 4},
    intField(offsetof(Skater, counter)),
    intField(offsetof(Skater, presence)),
    intField(offsetof(Skater, attribute)),
    intField(offsetof(Skater, value48)),
    intField(offsetof(Skater, penaltyCount)),
    intField(offsetof(Skater, handle)),
    intField(offsetof(Skater, practiceOff[0])),
    intField(offsetof(Skater, practiceOff[1])),
    intField(offsetof(Skater, heroAttribute)),
    intField(offsetof(Skater, shiftState)),
    intField(offsetof(Skater, placementStatus)),
    intField(offsetof(Skater, offIceMovementState)),
    intField(offsetof(Skater, values80[0])),
    intField(offsetof(Skater, values80[1])),
    intField(offsetof(Skater, injured)),
    intField(offsetof(Skater, injuryCountdown)),
    intField(offsetof(Skater, injuryBodyPart)),
    intField(offsetof(Skater, injuryKind)),
    {STATE_FLOAT, kMask, offsetof(Skater, puckControl), 4},
    intField(offsetof(Skater, values92[0])),
    intField(offsetof(Skater, values92[1])),
    intField(offsetof(Skater, values92[2])),
    intField(offsetof(Skater, values92[3])),
    intField(offsetof(Skater, values92[4])),
    intField(offsetof(Skater, values92[5])),
    intField(offsetof(Skater, energy)),
    intField(offsetof(Skater, fourFrameCounter)),
    intField(offsetof(Skater, framesOnIce)),
    {STATE_BOOL, kMask, offsetof(Skater, flag256), 1},
    {STATE_BOOL, kMask, offsetof(Skater, flag116), 1},
    {STATE_FLOAT, kMask, offsetof(Skater, value120), 4},
    {STATE_AGGREGATE, kMask, offsetof(Skater, ratings), SKATER_RATINGS},
    {STATE_AGGREGATE, kMask, offsetof(Skater, baseRatings), SKATER_RATINGS},
    {STATE_AGGREGATE, kMask, offsetof(Skater, adjustments), SKATER_ADJUSTMENTS},
    {STATE_CHAR, kMask, offsetof(Skater, byte169), 1},
    {STATE_CHAR, kMask, offsetof(Skater, byte170), 1},
};
// A field added to or taken from the table has to change the header's count as well, or the build
// stops here.
static_assert(std::size(kSkaterFields) == SKATER_STATE_FIELDS);

CStateBlock blocks[SKATER_COUNT];
bool made = false;

// The records lie in one array in handle order.
int indexOf(const Skater* record) {
  // The test is by address, so a copy of a record held elsewhere gives -1 even if its handle is
  // valid.
  const Skater* first = SKATER_Get(0);
  return record >= first && record < first + SKATER_COUNT ? static_cast<int>(record - first) : -1;
}

}  // namespace

bool SKATER_CreateStateBlocks() {
  if (made) return true;
  made = true;
  // AddBlock stands left of the &&, so it runs for every block even after one has failed; a single
  // failure still leaves made false.
  for (CStateBlock& block : blocks)
    made = CDesyncChecker::AddBlock(&block, kSkaterFields, std::size(kSkaterFields)) && made;
  // All or nothing: a partial set is released, and a later call starts again from empty blocks.
  if (!made) SKATER_FreeStateBlocks();
  return made;
}

void SKATER_FreeStateBlocks() {
  for (CStateBlock& block : blocks) {
    CDesyncChecker::FreeBlock(&block);
    block = CStateBlock{};
  }
  made = false;
}

CStateBlock* SKATER_StateBlock(const Skater* record) {
  // A null record is sorted out here, before indexOf compares addresses.
  int index = made && record ? indexOf(record) : -1;
  return index >= 0 ? &blocks[index] : nullptr;
}

bool SKATER_DumpState(Skater* record, CDesyncChecker* stream) {
  return STATE_DumpObject(stream, "Skater", record, SKATER_StateBlock(record));
}

bool SKATER_RestoreEnergy(Skater* record, CDesyncChecker* stream) {
  const CStateBlock* block = SKATER_StateBlock(record);
  // Only an answer of exactly 1 from ReadField counts as a restored energy.
  return stream && block && stream->ReadField(block, offsetof(Skater, energy), record) == 1;
}
