#pragma once
// The rating side of a roster: the abstract roster every rating and line
// operation works over, with the composite player ratings and the counts
// built on the roster's own accessors.

#include <cstddef>
#include <cstdint>

// Rating kinds of GetRating (each picks one rating element of a skater or a goalie).
enum RatingKind : int32_t {
  RATING_OVERALL = 0, RATING_SPEE = 1, RATING_AGIL = 2, RATING_ENDU = 3,
  RATING_HERO = 4,  // a goalie's INTE
  RATING_PASS = 5, RATING_POTE = 6,
  RATING_AGGR = 7,  // SREC
  RATING_ACCE = 8,  // 5HOL
  RATING_BALA = 9,  // GSH_
  RATING_SHPW = 10, // GSL_
  RATING_ACCU = 11, // SSH_
  RATING_DEKG = 12, // SSL_
  RATING_PUCK = 13, // REBC
  RATING_FACE = 14, // POKE
  RATING_CHKG = 15, // BRKA
  RATING_TOUG = 16, RATING_INJU = 17, RATING_PENA = 18,
};

// The rating element (0 overall, 1..23) a kind picks for a skater or a goalie.
int32_t RatingKind_Element(bool goalie, int32_t kind);

class RatedRoster {
 public:
  explicit RatedRoster(int32_t team) : teamId(team) {}
  virtual ~RatedRoster() = default;
  RatedRoster(const RatedRoster&) = delete;
  RatedRoster& operator=(const RatedRoster&) = delete;

  // Composite ratings, 0..50; flag 0 adds the star bonus to a star player.
  virtual int32_t GetOffenseRating(int32_t pos, int32_t flag) const;
  virtual int32_t GetDefenseRating(int32_t pos, int32_t flag) const;
  virtual int32_t GetGoaltendingRating(int32_t pos, int32_t flag) const;
  virtual int32_t GetOverallRating(int32_t pos, int32_t flag) const;
  virtual int32_t GetPlaymakingRating(int32_t pos, int32_t flag) const;
  virtual int32_t GetCombinedRating(int32_t pos, int32_t flag) const;
  virtual int32_t CountGoalies() const;
  virtual int32_t CountSkaters() const;
  virtual int32_t CountAvailableSkaters() const;
  // The goalies who may play (an injured one may not).
  int32_t CountAvailableGoalies() const;
  virtual bool IsJerseyUsed(int32_t number) const = 0;
  virtual bool IsAvailable(int32_t pos) const = 0;
  virtual bool IsStarPlayer(int32_t pos) const = 0;
  virtual bool IsAlternateCaptain(int32_t pos) const = 0;
  virtual bool IsCaptain(int32_t pos) const = 0;
  virtual bool IsCreatedPlayer(int32_t pos) const = 0;
  virtual bool IsDressed(int32_t pos) const = 0;
  virtual bool IsFeatured(int32_t pos) const = 0;
  virtual int32_t GetLineEntry(int32_t kind, int32_t slot) const = 0;
  virtual int32_t GetPlayerId(int32_t pos) const = 0;
  virtual int32_t GetPosition(int32_t pos) const = 0;
  virtual int32_t GetJersey(int32_t pos) const = 0;
  virtual int32_t GetArtId(int32_t pos) const = 0;
  virtual int32_t GetStatus(int32_t pos) const = 0;
  // The effective rating clamped to 0..49; flag is not used.
  virtual int32_t GetRating(int32_t pos, int32_t kind, int32_t level, int32_t flag) const;
  virtual int32_t GetModifier(int32_t pos, int32_t which) const = 0;
  virtual void GetLastName(int32_t pos, char* out, size_t capacity) const = 0;
  virtual void GetFirstName(int32_t pos, char* out, size_t capacity) const = 0;
  virtual bool SetAlternateFlag(int32_t pos, int32_t value) = 0;
  virtual bool SetCaptainFlag(int32_t pos, int32_t value) = 0;
  virtual bool SetDressed(int32_t pos, int32_t value) = 0;
  virtual bool SetFeatured(int32_t pos, int32_t value) = 0;
  virtual bool SetJersey(int32_t pos, int32_t value) = 0;
  virtual bool SetRookieFlag(int32_t pos, int32_t value) = 0;
  virtual bool SetLineEntry(int32_t kind, int32_t slot, int32_t pos) = 0;
  // SwapInLine for every kind.
  virtual void SwapInAllLines(int32_t a, int32_t b);
  // Every slot of the kind held by a moves to b and every one held by b to a.
  virtual void SwapInLine(int32_t kind, int32_t a, int32_t b);
  virtual bool MoveLineSlot(int32_t kind, int32_t slot, int32_t from, int32_t to) = 0;
  virtual void ClearAllLines() = 0;
  virtual int32_t GetPlayerCount() const = 0;
  virtual bool SaveAndReload() { return Save(); }
  virtual int32_t GetSkaterAttribute(int32_t pos, int32_t kind, int32_t level, int32_t flag) const = 0;
  virtual int32_t GetGoalieAttribute(int32_t pos, int32_t kind, int32_t level, int32_t flag) const = 0;
  virtual bool Save() = 0;
  virtual bool SavePlayersAndReload() = 0;
  virtual bool UpdateMorale() = 0;

  int32_t TeamId() const { return teamId; }

 protected:
  int32_t teamId;

 private:
  // GetRating at level 1 with the bonus flag set.
  int32_t Rated(int32_t pos, int32_t kind) const;
  // The star bonus and the clamp to 0..50 of a composite.
  int32_t Finish(int32_t pos, int32_t flag, int32_t value, bool goalieBonus) const;
};
