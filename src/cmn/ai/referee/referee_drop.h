#pragma once
// The referee's standby idle and his puck drop at a faceoff: the drop
// animation lets the puck go at its frame 7.

class CAIObject;
struct LocoAnimNode;

constexpr int REF_DROP_ANIMATION = 403;
constexpr int REF_STANDBY_ANIMATION = 404;
constexpr int REF_DROP_FRAME = 7;
// The faceoff counter when the drop animation starts.
constexpr int REF_DROP_COUNTER = 14;
// The height of the referee's hand as the puck leaves it.
constexpr float REF_DROP_HEIGHT = 60.0f;

void REF_PlayStandbyIdle(CAIObject* referee);
void REF_StartPuckDrop(CAIObject* referee);
// The end callback of the drop animation: drops the puck on the frame whose
// current time truncates to 7.
void REF_OnPuckDropFrame(LocoAnimNode* node);
