// The six lists of two-player records. The records live in three static
// arrays, constructed once and given their values from the measured rows on
// every build; the lists are made anew each time and only refer to them.
#include <iterator>

#include "cmn/ai/twoplayer/two_player.h"
#include "cmn/ai/twoplayer/two_player_rows.h"
#include "platform/runtime/print.h"

namespace {

#include "cmn/ai/twoplayer/two_player_rows.inc"

// The build loops run to the header's row counts and index the included arrays, so a row added to
// the data without its count, or the reverse, stops the compile here.
static_assert(std::size(kCheckRows) == TWOPLAYER_CHECK_ROWS);
static_assert(std::size(kStickRowsB) == TWOPLAYER_STICK_B_ROWS);
static_assert(std::size(kStickRowsA) == TWOPLAYER_STICK_A_ROWS);

// Lengths and speeds of every row are its base values times this.
constexpr float kCommonScale = 1.075f;
// One slot more than there are rows: the build gives the last slot the defaults and no row.
constexpr int kCheckRecordSlots = TWOPLAYER_CHECK_ROWS + 1;
// Each capacity must hold all the runs of its list below, ends included: list 0 takes 3 + 5 + 8 =
// 16 rows, list 1 takes 20 of its 21 places, list 2 takes 7 + 6 = 13 and list 3 takes 2.
constexpr int32_t kCheckListCapacity[TWOPLAYER_CHECK_LISTS] = {16, 21, 13, 2};
constexpr float kStickFurtherDistance = 216.0f;

// The rows of each check list, as runs of the check table in ascending order.
struct RowRun {
  // Both ends belong to the run, so {5, 9} is five rows.
  int first;
  int last;
};
// A row may stand in several lists: rows 5 to 9 are in lists 0, 1 and 2, which then point to the
// same record.
constexpr RowRun kList0[] = {{0, 2}, {5, 9}, {26, 33}};
constexpr RowRun kList1[] = {{0, 19}};
constexpr RowRun kList2[] = {{5, 11}, {20, 25}};
constexpr RowRun kList3[] = {{34, 35}};
struct ListRuns {
  const RowRun* runs;
  int count;
};
constexpr ListRuns kCheckListRows[TWOPLAYER_CHECK_LISTS] = {
    {kList0, static_cast<int>(std::size(kList0))},
    {kList1, static_cast<int>(std::size(kList1))},
    {kList2, static_cast<int>(std::size(kList2))},
    {kList3, static_cast<int>(std::size(kList3))},
};

// The lists hold addresses into these arrays, so a rebuild overwrites the records in place and
// their addresses stay the same.
CTwoPlayerAnimBoard g_CheckRecords[kCheckRecordSlots];
CTwoPlayerAnimBoard g_StickRecordsB[TWOPLAYER_STICK_B_ROWS];
CTwoPlayerAnimOpen g_StickRecordsA[TWOPLAYER_STICK_A_ROWS];

TwoPlayerAnimList* g_CheckLists[TWOPLAYER_CHECK_LISTS] = {};
TwoPlayerAnimList* g_StickListA = nullptr;
TwoPlayerAnimList* g_StickListB = nullptr;

CAngle Degrees(float degrees) { return CAngle(degrees * g_AngleDegreeFactor); }

// The list owns its array of pointers but not the records they point to; the trailing () sets
// every pointer to null until a record is added.
TwoPlayerAnimList* CreateList(int32_t capacity) {
  auto* list = new TwoPlayerAnimList;
  list->capacity = capacity;
  list->count = 0;
  list->records = new const CTwoPlayerAnim*[static_cast<size_t>(capacity)]();
  return list;
}

// Takes the address of the pointer so that it can be nulled, which makes a second call do nothing.
// The records are static and are left alone.
void DeleteList(TwoPlayerAnimList** list) {
  if (!*list) return;
  delete[] (*list)->records;
  delete *list;
  *list = nullptr;
}

// A full list keeps what it has: the new record is left out and a message printed.
void AddToList(TwoPlayerAnimList* list, const CTwoPlayerAnim* record) {
  if (list->count >= list->capacity) {
    PRINT_print(PRINT_GENERAL, "TWOPLAYER_AddToList - list of %d is full\n", list->capacity);
    return;
  }
  list->records[list->count++] = record;
}

// The values every record class has.
void SetCommon(CTwoPlayerAnim* record, const TwoPlayerRow& row) {
  record->initiatorAnimation = row.initiator;
  record->receiverAnimation = row.receiver;
  record->contactFrame = row.contact;
  record->secondContactFrame = row.second;
  record->handednessPair = row.hands;
  // Any nonzero value in the row counts as allowed and is stored as 1.
  record->mirrorAllowed = static_cast<uint8_t>(row.mirror != 0);
  // Lengths and speeds are scaled, frames and angles are not: a distance of 100 becomes 107.5. The
  // scale is positive, so a negative speed keeps its meaning of any.
  record->initiatorSpeed = row.initiatorSpeed * kCommonScale;
  record->receiverSpeed = row.receiverSpeed * kCommonScale;
  record->distance = row.distance * kCommonScale;
  record->bearing = Degrees(row.bearing);
  record->facingDifference = Degrees(row.facing);
  record->facingTolerance = Degrees(row.tolerance);
}

// Writes every field CheckDefaults sets except furtherDistance and furtherAngle, so those two must
// already be in the record when the row is applied.
void SetBoard(CTwoPlayerAnimBoard* record, const TwoPlayerRow& row) {
  SetCommon(record, row);
  record->boardFrame = row.boardFrame;
  record->boardGap = row.boardGap * kCommonScale;
  record->boardDistance = row.boardDistance * kCommonScale;
  record->boardAngle = Degrees(row.boardAngle);
  record->boardFacing = Degrees(row.boardFacing);
  record->boardKinds = row.boardKinds;
  record->sizeClass = row.sizeClass;
  record->followOnFrame = row.followOnFrame;
  record->followOnAnimation = row.followOnAnimation;
  record->checkClass = row.checkClass;
  record->interactionResult = row.result;
}

// The check table's defaults before its rows are set.
CTwoPlayerAnimBoard CheckDefaults() {
  CTwoPlayerAnimBoard record;
  record.contactFrame = 6.0f;
  record.secondContactFrame = 0.0f;
  record.handednessPair = 3;
  record.mirrorAllowed = 1;
  // This distance and the angle after it reach the finished check records as they stand here,
  // without the common scale, since no row carries them.
  record.furtherDistance = 240.0f;
  record.furtherAngle = g_Angle45;
  record.facingTolerance = g_Angle60;
  record.boardFrame = -1.0f;
  record.boardKinds = 7;
  record.sizeClass = -1;
  record.followOnFrame = -1;
  record.followOnAnimation = 0;
  record.interactionResult = -1;
  return record;
}

}  // namespace

// Records are filled before the lists are made. Each call deletes the earlier lists, so a list
// pointer taken from TWOPLAYER_GetCheckList before a rebuild must be fetched again.
void TWOPLAYER_BuildCheckTable() {
  for (CTwoPlayerAnimBoard& record : g_CheckRecords) record = CheckDefaults();
  for (int i = 0; i < TWOPLAYER_CHECK_ROWS; ++i) SetBoard(&g_CheckRecords[i], kCheckRows[i]);
  for (int type = 0; type < TWOPLAYER_CHECK_LISTS; ++type) {
    DeleteList(&g_CheckLists[type]);
    g_CheckLists[type] = CreateList(kCheckListCapacity[type]);
    const ListRuns& rows = kCheckListRows[type];
    for (int r = 0; r < rows.count; ++r)
      for (int i = rows.runs[r].first; i <= rows.runs[r].last; ++i) AddToList(g_CheckLists[type], &g_CheckRecords[i]);
  }
}

// Remakes both stick lists, each with exactly one place per row, so neither can run full.
void TWOPLAYER_BuildStickTables() {
  DeleteList(&g_StickListB);
  DeleteList(&g_StickListA);
  g_StickListB = CreateList(TWOPLAYER_STICK_B_ROWS);
  g_StickListA = CreateList(TWOPLAYER_STICK_A_ROWS);
  for (int i = 0; i < TWOPLAYER_STICK_B_ROWS; ++i) {
    CTwoPlayerAnimBoard record = CheckDefaults();
    // Replaces the check table's 240 and stays, because SetBoard does not write it.
    record.furtherDistance = kStickFurtherDistance;
    record.followOnFrame = 0;
    SetBoard(&record, kStickRowsB[i]);
    g_StickRecordsB[i] = record;
    // The list must refer to the array element and not to the local record, which ends with this
    // pass of the loop.
    AddToList(g_StickListB, &g_StickRecordsB[i]);
  }
  for (int i = 0; i < TWOPLAYER_STICK_A_ROWS; ++i) {
    CTwoPlayerAnimOpen record;
    record.contactFrame = 10.0f;
    record.secondContactFrame = 7.0f;
    SetCommon(&record, kStickRowsA[i]);
    g_StickRecordsA[i] = record;
    AddToList(g_StickListA, &g_StickRecordsA[i]);
  }
}

void TWOPLAYER_Init() {
  TWOPLAYER_BuildCheckTable();
  TWOPLAYER_BuildStickTables();
  TWOPLAYER_ResetCounters();
}

// Frees the lists but keeps the static records; the getters return null until the next build.
void TWOPLAYER_Free() {
  for (TwoPlayerAnimList*& list : g_CheckLists) DeleteList(&list);
  DeleteList(&g_StickListA);
  DeleteList(&g_StickListB);
}

// Null for a type outside the lists, and also before the first build or after TWOPLAYER_Free.
const TwoPlayerAnimList* TWOPLAYER_GetCheckList(int type) {
  return type >= 0 && type < TWOPLAYER_CHECK_LISTS ? g_CheckLists[type] : nullptr;
}

const TwoPlayerAnimList* TWOPLAYER_GetStickListA() { return g_StickListA; }
const TwoPlayerAnimList* TWOPLAYER_GetStickListB() { return g_StickListB; }
