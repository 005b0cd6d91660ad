// Least actors: the per-player switches and the set-up flags; no bodies are
// built or animated yet.
#include "cmn/ai/actor.h"

namespace {

struct ActorSwitches {
  bool bigHead;
  float animRequest;
};

ActorSwitches players[ACTOR_PLAYERS];
bool collisionReady = false;
bool initialised = false;

bool validPlayer(int player) { return player >= 0 && player < ACTOR_PLAYERS; }

}  // namespace

void Actor_InitCollision() { collisionReady = true; }

void ACTOR_Initialise() { initialised = true; }

void ACTOR_SetBigHeadMode(bool on) {
  for (ActorSwitches& player : players) player.bigHead = on;
}

void ACTOR_SetAnimRequest(float value) {
  for (ActorSwitches& player : players) player.animRequest = value;
}

bool ACTOR_IsBigHead(int player) { return validPlayer(player) && players[player].bigHead; }

float ACTOR_AnimRequest(int player) { return validPlayer(player) ? players[player].animRequest : 0.0f; }

bool ACTOR_IsCollisionReady() { return collisionReady; }

bool ACTOR_IsInitialised() { return initialised; }
