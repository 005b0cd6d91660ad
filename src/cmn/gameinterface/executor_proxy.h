#pragma once
// The network proxy of a match executor: forwards every operation to the
// executor it wraps and mirrors every accepted change to the peers as a
// numbered event over the comm object's executor port; events from the peers
// are checked and applied to the wrapped executor. Reset and ready changes
// wait for the peers' confirmation.

#include <cstdint>

#include "cmn/gameinterface/game_executor.h"
#include "net/play/comm.h"

struct NetMessage;

// Events of the executor port, by the change they carry.
enum ExecutorEvent : uint8_t {
  EXECEVENT_RULE_OPTION = 0,
  EXECEVENT_SLIDER = 1,
  EXECEVENT_TEAM_OPTION = 2,
  EXECEVENT_LINE_OPTION = 3,
  EXECEVENT_TEAM_TEXT = 4,
  EXECEVENT_PLAYER_OPTION = 5,
  EXECEVENT_PLAYER_TEXT = 6,
  EXECEVENT_PLAYER_RATING = 7,
  EXECEVENT_PLAYER_TRAIT = 8,
  EXECEVENT_GROUPED_LINE_SLOT = 9,   // 9 to 14: the grouped line-slot lists in order
  EXECEVENT_SINGLE_LINE_SLOT = 15,   // 15 to 18: the single lists in order
  EXECEVENT_DUPLICATE_NAMES = 19,
  EXECEVENT_SESSION_NOTIFY = 20,
  EXECEVENT_SESSION_SIGNAL = 21,
  EXECEVENT_KINDS = 22
};

// Pending completion of the proxy.
enum ExecutorPending : int { EXECPENDING_NONE = 0, EXECPENDING_READY = 1, EXECPENDING_RESET = 2 };

class CGameExecutorProxy final : public IGameExecutor,
                                 public IGameSettings,
                                 public IGameSession,
                                 public IGameTeams,
                                 public IGameStrings,
                                 private CExecutorLink {
 public:
  // Opens the executor port on comm (none: nothing is sent or confirmed).
  CGameExecutorProxy(CGameExecutor* wrapped, CZYVComm* comm, int localTeam = 0);
  ~CGameExecutorProxy() override;
  CGameExecutorProxy(const CGameExecutorProxy&) = delete;
  CGameExecutorProxy& operator=(const CGameExecutorProxy&) = delete;

  void ResetSetup() override;
  int32_t GetModeOption(int type) override { return wrapped->GetModeOption(type); }
  void SetModeOption(int type, int32_t value) override { wrapped->SetModeOption(type, value); }
  void SetReady() override;
  void ClearReady() override;
  void Execute() override { wrapped->Execute(); }
  IGameSettings* GetSettings() override { return this; }
  IGameTeams* GetTeams() override { return this; }
  IGameSession* GetSession() override { return this; }
  IGameStats* GetStats() override { return wrapped->GetStats(); }
  IGameStrings* GetStrings() override { return this; }
  IGameResults* GetResults() override { return wrapped->GetResults(); }

  int32_t GetRuleOption(int type) override { return wrapped->GetRuleOption(type); }
  void SetRuleOption(int type, int32_t value) override;
  int32_t GetSlider(int index) override { return wrapped->GetSlider(index); }
  void SetSlider(int index, int32_t value) override;

  void SessionNotify(int32_t a, int32_t b, int32_t c) override;
  int32_t SessionValue() override { return wrapped->SessionValue(); }
  void SessionSignal(int32_t a, int32_t b, int32_t c) override;
  int32_t SessionState() override { return wrapped->SessionState(); }

  const char* GetVenueText(int which) override { return wrapped->GetVenueText(which); }
  void SetVenueText(int which, const char* text) override { wrapped->SetVenueText(which, text); }
  int32_t GetByteOption(int32_t index) override { return wrapped->GetByteOption(index); }
  void SetByteOption(int32_t index, int32_t value) override { wrapped->SetByteOption(index, value); }
  float GetFloatOption() override { return wrapped->GetFloatOption(); }
  void SetFloatOption(float value) override { wrapped->SetFloatOption(value); }
  int32_t GetOption16() override { return wrapped->GetOption16(); }
  void SetOption16(int32_t value) override { wrapped->SetOption16(value); }
  int32_t GetCityPicture() override { return wrapped->GetCityPicture(); }
  void SetCityPicture(int32_t value) override { wrapped->SetCityPicture(value); }

  int32_t GetTeamOption(int team, int kind) override { return wrapped->GetTeamOption(team, kind); }
  void SetTeamOption(int team, int kind, int32_t value) override;
  int32_t GetLineOption(int team, int kind) override { return wrapped->GetLineOption(team, kind); }
  void SetLineOption(int team, int kind, int32_t value) override;
  const char* GetTeamText(int team, int kind) override { return wrapped->GetTeamText(team, kind); }
  void SetTeamText(int team, int kind, const char* text) override;
  int32_t GetPlayerOption(int team, int kind, int player) override {
    return wrapped->GetPlayerOption(team, kind, player);
  }
  void SetPlayerOption(int team, int kind, int player, int32_t value) override;
  const char* GetPlayerText(int team, int which, int player) override {
    return wrapped->GetPlayerText(team, which, player);
  }
  void SetPlayerText(int team, int which, int player, const char* text) override;
  int32_t GetPlayerRating(int team, int kind, int player) override {
    return wrapped->GetPlayerRating(team, kind, player);
  }
  void SetPlayerRating(int team, int kind, int player, int32_t value) override;
  int32_t GetPlayerTrait(int team, int kind, int player) override {
    return wrapped->GetPlayerTrait(team, kind, player);
  }
  void SetPlayerTrait(int team, int kind, int player, int32_t value) override;
  int32_t GetLineSlot(int list, int team, int group, int position) override {
    return wrapped->GetLineSlot(list, team, group, position);
  }
  void SetLineSlot(int list, int team, int group, int position, int32_t value) override;
  void MarkDuplicateNames(int team) override;

  int Pending() const { return pending; }
  int LocalTeam() const { return localTeam; }
  CGameExecutor* Wrapped() const { return wrapped; }

  // Applies one event from a peer to the wrapped executor; false (reported)
  // when a team, kind, index, count or text length is out of range.
  bool ApplyEvent(const NetMessage& message);

 private:
  void OnExecutorMessages(const uint8_t* block, int size) override;
  void OnExecutorConfirmed(int code) override;

  // True when this machine may change team.
  bool Owns(int team);
  void Send(uint8_t kind, int count, const int32_t* values, const char* text = nullptr);

  CGameExecutor* wrapped;
  CZYVComm* comm;
  int localTeam;
  int pending = EXECPENDING_NONE;
};
