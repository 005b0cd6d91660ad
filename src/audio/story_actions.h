#pragma once
// The story engine's immediate actions as the game audio receives them, and
// the commentary the stoppage presentations ask for. Most actions leave a
// pending value keyed by the play they belong to (the cue bookkeeping's
// pending values), which the situation and play-by-play cues pick up when
// that play is told; a few post a commentary sound event at once.

#include <cstdint>

struct StoryMilestone;

// What the actions read of the story engine besides the match (AUDIO_CueMatch).
struct StoryActionSources {
  int32_t (*subjectPlayer)(int32_t object);             // a story object's player handle, -1 none
  int32_t (*storyState)(int32_t object, int32_t story);  // the state id of an object's story, -1 none
  int32_t (*playKind)();                                 // the engine's play kind (2: a goal)
  // The distance of a player's total to his nearest milestone of the statistic (row in result).
  int32_t (*milestoneDistance)(int32_t player, int32_t stat, StoryMilestone* result);
  bool (*menuActive)();  // an in-game menu is up
};
// Null puts the match's own sources back.
void GAMEAUDIO_SetStoryActionSources(const StoryActionSources* sources);

// The dispatcher; actions not in its table do nothing. Payload bytes past
// length read as 0.
void GAMEAUDIO_OnStoryAction(int32_t object, int32_t story, int32_t state, int32_t action, const uint8_t* data,
                             int32_t length);

// The code of a milestone row (goals 0..8, assists 9..14, points 15..19) for
// its statistic; 0 for a row of another statistic or outside 0..19, and
// outside game type 1 and game mode 4.
int32_t AUDIO_MilestoneCodes(int32_t stat, int32_t row);

// The presentation of the match's first faceoff: the series and match-kind
// codes (with the stats event and the language line in Swedish, Finnish and French).
void AUDIO_MatchOpeningCommentary();
// The series sum code of the teams' controller options 11 and 13, and the match-kind code.
int32_t AUDIO_OpeningSumCode(int32_t wins0, int32_t wins1, int32_t length0, int32_t length1);
int32_t AUDIO_OpeningMatchKindCode(int32_t gameType, int32_t gameMode, int32_t option12);
// The shootout attempt call as a shootout presentation's second segment starts.
void AUDIO_ShootoutAttemptCommentary();
// The replay segment's commentary: the goal replay line for replay kind 0 on a goal's payload.
void AUDIO_ReplayCommentary(int32_t replayKind, const uint8_t* data, int32_t length);
// A highlight's commentary word 2: 1 tells the penalty summary.
void AUDIO_HighlightCommentary(int32_t commentaryKind);
