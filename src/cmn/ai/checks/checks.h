#pragma once
// Body checks: the checker is launched at a target (or at empty ice), picks a
// check animation from the check-id table by his momentum and the direction,
// skates through the approach and, at the contact frame, the hit is resolved:
// impact and class, the victim's reaction from the reaction table, the
// checker's follow-through, lost puck control, a loose helmet, broken glass,
// the announcement (game event 90), an injury and a foul. Bracing for a hit
// lives here too.
//
// The tables, read at match set-up (each record copied into "tempAI"):
//   "chkreact.bin" (data file 309): 8-byte header, int32 count, then count
//     records of 11 int32: group 0-6, direction key 0-7, animation A and two
//     values, animation B and two values, animation C and two values. Filed
//     by group in order; a group holds at most 8.
//   "chkiddat.bin" (data file 310): 8-byte header, int32 count (at most 39),
//     then count records of 5 int32: a value, the checker's animation, the
//     approach frame (at least 5), the contact frame and the victim's
//     reaction start frame. The check id is the record's position.
// A file whose count does not fit it, whose group is outside 0-6 or holds
// more than 8, or whose id count is above 39 is refused whole: the checks
// then have no data and every reaction is 429.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/math/angle.h"

class CAIObject;
struct LocoAnimNode;

constexpr int CHECK_REACTION_WORDS = 11;
constexpr int CHECK_REACTION_GROUPS = 7;
constexpr int CHECK_GROUP_RECORDS = 8;
constexpr int CHECK_DIRECTION_KEYS = 8;
constexpr int CHECK_ID_WORDS = 5;
constexpr int CHECK_MAX_IDS = 39;
constexpr int CHECK_NO_REACTION = 429;
constexpr int CHECK_FALL_ANIMATION = 416;
constexpr int CHECK_CHECKER_REACTION = 421;

// Check-id record words.
enum CheckIdWord { CHECKID_VALUE, CHECKID_ANIMATION, CHECKID_APPROACH_FRAME, CHECKID_CONTACT_FRAME, CHECKID_REACTION_FRAME };

struct CheckReaction {
  int32_t words[CHECK_REACTION_WORDS];
};

// The record of one contact, built on the stack (also by the stick checks).
struct CheckRecord {
  CAIObject* offender;
  CAIObject* victim;
  int32_t checkKind;  // 0-4 the checker's momentum class; stick checks 1
  int32_t type;       // body checks the check type; stick checks 4, 5 or 6
  int32_t quadrant;
  int32_t octant;
  CAngle bearing;          // from the victim to the offender
  CAngle relativeBearing;  // bearing - the victim's heading
  int32_t side;
  int32_t boardDirection;
  int32_t interactionResult;  // -1 none
  int32_t checkClass;         // -1..7
  float offenderSpeed;        // at least 0.05
  float victimSpeed;
  CAngle victimHeading;
  int32_t victimHasPuck;
  int32_t boardRegion;  // 0 none, 1-4 the boards the victim is driven into
  int32_t impact;
};

// The announcement of a body check (game event 90): ten words.
struct CheckAnnouncement {
  uint8_t checker;
  uint8_t victim;
  int16_t gameValue;
  int32_t time;
  float x;
  float z;
  int32_t checkClass;
  int32_t result;
  int32_t flags[3];
  int32_t impact;
};
static_assert(sizeof(CheckAnnouncement) == 40);
constexpr int CHECK_EVENT = 90;

// Loads both tables (after the two-player data); the groups start empty.
void CHECK_LoadData();
// True when the file was read; a missing or refused file leaves the table empty.
bool CHECK_LoadIdData();
bool CHECK_LoadReactions();
// The two readers over a whole file's words (header, count, records): false,
// the table emptied, when the file breaks any bound above.
bool CHECK_ParseIdData(const std::vector<int32_t>& words);
bool CHECK_ParseReactions(const std::vector<int32_t>& words);
// Empties both tables (match end).
void CHECK_FreeData();
int CHECK_IdCount();
// Word n of check id's record; 0 outside the table.
int32_t CHECK_IdWord(int checkId, int n);
int CHECK_ReactionCount(int group);
const CheckReaction* CHECK_Reaction(int group, int index);
// Among the group's records with the key, in order, the first whose draw of
// AI_Random(3) picks animation A, B or C; 429 when none.
int CHECK_PickReaction(int group, int key);

// The checker's momentum class 0-4 against the target at the time value t.
int CHECK_Kind(const CAIObject* checker, const CAIObject* target, float t);
// The momentum row of the check-id table, also the check's type: 0 kinds
// 0-1, 1 kinds 3-4, 2 kind 2, 3 in a state that answers 1 to the query.
int CHECK_RowOf(int kind, bool query1);
// The check id for the kind and the octant (0-7) of the target.
int CHECK_ChooseId(int kind, int octant, bool query1);
// Simulation steps until the approach frame (frames left of a node played
// at that speed); 0 on the approach frame and after it, where the approach ends.
float CHECK_ApproachSteps(float framesLeft, float nodeSpeed);
// The impact before rounding and the class of f = impact x the checking factor.
float CHECK_Impact(const CheckRecord& record);
int CHECK_ClassOf(float f);
// Bits 0-3 of the second slider word: the checking factor; bits 4-7: the
// squared check range.
float CHECK_SliderFactor();
float CHECK_Range();

// From the tactics and the goalie code: a check at the nearest opponent
// within 90 degrees of the direction and the check range, else at empty ice.
// chargeTime is the time value of the momentum (clock units; 9900 and more full).
bool CHECK_TryStart(CAIObject* checker, CAngle direction, float chargeTime = 9900.0f);
// From the tactical assignment: a check at this target when he may be engaged and is in range.
bool CHECK_TryStartOn(CAIObject* checker, CAIObject* target);
bool CHECK_StartOn(CAIObject* checker, CAIObject* target, float chargeTime = 9900.0f);
// A check at empty ice along the direction (the checker's heading without one).
bool CHECK_StartAir(CAIObject* checker, std::optional<CAngle> direction = std::nullopt);
// Once per frame for a checking player: the contact test and the resolution.
void CHECK_Update(CAIObject* checker);
// The record's common fields for a contact of offender on victim (class -1,
// no interaction result, no boards).
CheckRecord CHECK_FillRecord(CAIObject* offender, CAIObject* victim, int kind, int type);
// Fills the record of a contact and resolves it: impact, class, boards, the
// victim's reaction, the checker's follow-through.
CheckRecord CHECK_Resolve(CAIObject* checker, CAIObject* victim);
// The victim's reaction.
void CHECK_Execute(const CheckRecord& record);
// b lies within pi/3 of a's heading.
bool CHECK_TargetAhead(const CAIObject* a, const CAIObject* b);
// The player braces for a hit (kind: the direction of the threat).
void CHECK_Brace(CAIObject* player, int kind);
void CHECK_BraceStep(LocoAnimNode* node);
// The three flag words of a resolved record (the announcement's).
void CHECK_Flags(const CheckRecord& record, int32_t flags[3]);
