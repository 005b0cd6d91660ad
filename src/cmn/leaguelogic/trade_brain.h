#pragma once
// The trade brain: exchanges players and draft picks between two teams of a
// league. The front end proposes trades of the user's choice; the season
// calendar lets computer-run teams trade on their own, and offers a
// computer trade to a user team through league event 50 (accepted with
// event 51). Made at the end of every league load, destroyed when the league
// closes.

#include <cstdint>

class RosterBrain;
struct EventNode;

constexpr int32_t TRADE_ITEMS = 3;
constexpr int32_t TRADE_SIDES = 2;
// A roster position that means no player item.
constexpr int32_t TRADE_NO_POSITION = 9999;
constexpr uint8_t TRADE_NO_TEAM = 255;

// Answers of ProposeTrade.
enum TradeResult : int32_t {
  TRADE_DONE = 0,
  TRADE_TOO_FEW_SKATERS = 1,
  TRADE_TOO_FEW_GOALIES = 2,
  TRADE_TOO_MANY_PLAYERS = 5,
  TRADE_REFUSED = 7,
};

// League events of the computer's offer to a user team and of its acceptance.
constexpr uint16_t TRADE_OFFER_EVENT = 50;
constexpr uint16_t TRADE_ACCEPTED_EVENT = 51;
// The news item kind of a trade.
constexpr uint8_t TRADE_NEWS_KIND = 5;

// One item of one side: a player of the giving roster or a draft pick.
struct TradeAsset {
  int32_t playerId = -1;
  int32_t rosterPosition = TRADE_NO_POSITION;  // -1 for a draft pick
  uint8_t pickTeam = 0;
  uint8_t pickRound = 0;  // 0-based
  uint8_t valid = 0;
  int32_t overall = 0;
  int32_t potential = 0;
  int32_t money = 0;
  uint8_t startingGoalie = 0;

  // A player item at the giving roster's position; invalid for -1 and 9999.
  void SetPlayer(int32_t pos);
  void SetDraftPick(int32_t team, int32_t round);
  bool IsPlayer() const { return valid && rosterPosition >= 0 && rosterPosition != TRADE_NO_POSITION; }
  bool IsDraftPick() const { return valid && rosterPosition == -1; }
};

// Side 0 is what team A gives, side 1 what team B gives.
struct TradeDeal {
  uint8_t teamA = TRADE_NO_TEAM;
  uint8_t teamB = TRADE_NO_TEAM;
  TradeAsset sides[TRADE_SIDES][TRADE_ITEMS];
};

class TradeBrain {
 public:
  TradeBrain();
  ~TradeBrain();
  TradeBrain(const TradeBrain&) = delete;
  TradeBrain& operator=(const TradeBrain&) = delete;

  // A user proposal between two teams: the league type, the upgrade values,
  // both rosters, an empty deal and the handler of event 51.
  void Begin(int32_t teamA, int32_t teamB);
  // Drops the handler and the rosters.
  void End();
  // The deal as the caller set it: 0 when carried out, else a TradeResult.
  int32_t ProposeTrade();
  // One computer-initiated attempt; 1 when a trade was carried out.
  uint8_t TryCpuTrade();

  TradeDeal& Deal() { return deal; }
  const TradeDeal& PendingDeal() const { return pending; }
  // 1 (default): offers to a computer-run team are judged; 0: all accepted.
  void SetAcceptanceCheck(int32_t value) { acceptanceCheck = value; }

  // The handler of event 51: the pending deal carried out.
  static void OnOfferAccepted(EventNode* event);
  // Registers the handler of event 51 once.
  void Listen();

 private:
  void OpenRosters(int32_t a, int32_t b);
  void CloseRosters();
  void ClearDeal();
  bool IsComputerRun(int32_t team) const;
  void EvaluateAssets();
  int32_t CheckRosterLimits() const;
  int32_t CheckProposal();
  // 0 accept, 7 refuse, as judged by the team of side own.
  int32_t EvaluateOffer(int own, bool userSide);
  void ExecuteTrade();
  void MoveItems(int side, RosterBrain* to, int32_t newOwner);
  // A franchise's general managers after a trade: the trade moves, the
  // prestige and the payrolls.
  void UpdateManagers();
  void RecordNews() const;
  bool DrawItems(int side, int32_t count);

  int32_t teamA = -1;
  int32_t teamB = -1;
  RosterBrain* rosters[TRADE_SIDES] = {};
  int32_t leagueType = 1;
  int32_t acceptanceCheck = 1;
  int32_t upgradeValues[10] = {};
  bool handlerAdded = false;
  TradeDeal deal;
  TradeDeal pending;
};

// Creates the trade brain on first use.
TradeBrain* TradeBrain_Get();
// Unregisters its handler, drops its rosters and itself; none after this
// until the next TradeBrain_Get.
void TradeBrain_Destroy();
// The brain without creating it (none when destroyed).
TradeBrain* TradeBrain_Peek();
