/*
 * Plays a director script as a run of entries, each with one chosen variant whose steps start
 * animation scripts on the animation players. Bind takes a script and the entity tables, DirUpdate
 * then runs once per frame to start steps, fire their timed events and update the players, and
 * DirStop ends the play and empties the tables. Prepare settles the variant and animation choices
 * ahead of time and copies them into a play request, which Attach binds and plays back without
 * choosing again. The chosen variant is stored in the script data itself, so the request's step
 * queries, Prepare and playback agree only while nobody changes it in between.
 */
#include "scripts/dir_script_player.h"

#include <new>

#include "camera/screen_transitions.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/runtime_rand.h"
#include "scripts/script_memory.h"

namespace {

constexpr uint32_t kRequestMemory = 256;
constexpr int kTransitionEvent = 14;
constexpr int kCameraSceneEvent = 16;

CBankFileScriptDataManager* OwnerOf(const DSCRIPT_HEADER* script) {
  return script ? SCRIPT_At<CBankFileScriptDataManager>(script->owner) : nullptr;
}

DSCRIPT_CATEGORY* CategoryOf(const DSCRIPT_HEADER* script) {
  return script ? SCRIPT_At<DSCRIPT_CATEGORY>(script->category) : nullptr;
}

DSCRIPT_ENTRY_INFO* InfoOf(const DSCRIPT_ENTRY* entry) {
  return entry ? SCRIPT_At<DSCRIPT_ENTRY_INFO>(entry->info) : nullptr;
}

// The variant the entry info stores, null when it lies outside.
DSCRIPT_VARIANT* StoredVariant(DSCRIPT_ENTRY* entry) {
  const DSCRIPT_ENTRY_INFO* info = InfoOf(entry);
  if (!info || info->currentVariant < 0 || info->currentVariant >= info->variantCount) return nullptr;
  DSCRIPT_VARIANT* variant = SCRIPT_FirstVariant(entry);
  // Variant records differ in size, so the wanted one is reached by stepping from record to
  // record; the range check above keeps the walk inside the entry.
  for (int v = 0; v < info->currentVariant; ++v) variant = SCRIPT_Next(variant);
  return variant;
}

// Calls visit(step) for every step of the entries' stored variants, in order.
template <typename Visit>
void ForEachStep(DSCRIPT_HEADER* script, Visit visit) {
  // Entries without a valid stored variant add no steps. Step numbers are positions in this walk,
  // so changing one entry's variant can shift the numbers of the steps in later entries.
  const DSCRIPT_CATEGORY* category = CategoryOf(script);
  if (!category) return;
  DSCRIPT_ENTRY* entry = SCRIPT_FirstEntry(script);
  for (int e = 0; e < category->entryCount; ++e, entry = SCRIPT_Next(entry)) {
    DSCRIPT_VARIANT* variant = StoredVariant(entry);
    if (!variant) continue;
    DSCRIPT_STEP* step = SCRIPT_FirstStep(variant);
    for (int s = 0; s < variant->stepCount; ++s, step = SCRIPT_Next(step)) visit(step);
  }
}

// Gives back one reference through the bank that owns the script; a null script or one without an
// owner is left alone.
void ReleaseScript(ANIMSCRIPT_HEADER* script) {
  if (!script) return;
  if (CBankFileScriptDataManager* owner = SCRIPT_At<CBankFileScriptDataManager>(script->owner))
    owner->ReleaseAnimScript(script, true);
}

template <typename T>
T* CopyArray(const char* tag, const T* from, size_t count) {
  // Null stands for an empty source as well as a failed allocation. Elements are copied by plain
  // assignment, so pointers inside them still refer to the source's data until the caller replaces
  // them.
  if (!from || count == 0) return nullptr;
  T* to = SCRIPT_AllocArray<T>(tag, count, kRequestMemory);
  if (to)
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  return to;
}

}  // namespace

// Request lists.

void CDirPlayRequestList::Clear() {
  // Each request holds one reference to its script and owns its entity array, so these go before
  // the arrays that lead to them. The entity requests are optional and may be null while the
  // requests are not.
  for (int k = 0; requests && k < count; ++k) {
    ReleaseScript(requests[k].script);
    SCRIPT_Free(requests[k].entities);
    if (entityRequests) SCRIPT_Free(entityRequests[k]);
  }
  SCRIPT_Free(requests);
  SCRIPT_Free(entityRequests);
  requests = nullptr;
  entityRequests = nullptr;
  count = 0;
  cursor = 0;
  flags = 0;
}

void CDirPlayRequestList::CopyFrom(const CDirPlayRequestList& other) {
  Clear();
  cursor = other.cursor;
  flags = other.flags;
  if (!other.requests || other.count <= 0) return;
  const size_t n = static_cast<size_t>(other.count);
  // After this copy the entity pointers still belong to the other list; the loop below gives each
  // request its own array.
  requests = CopyArray("CDirPlayRequest::ANIMSCRIPT_REQUEST*", other.requests, n);
  if (!requests) return;
  // The count is set only once the array exists, so a failed copy leaves an empty list that Clear
  // can handle.
  count = other.count;
  if (other.entityRequests)
    entityRequests = SCRIPT_AllocArray<ANIMSCRIPT_ENTITY_REQUEST*>("CDirPlayRequest::ANIMSCRIPT_ENTITY_REQUEST **", n,
                                                                    kRequestMemory);
  for (size_t k = 0; k < n; ++k) {
    ANIMSCRIPT_REQUEST& request = requests[k];
    // Both per-entity arrays have one element per entity record of the script; a request without a
    // script gets null arrays.
    const size_t entities = request.script ? request.script->entityCount : 0;
    request.entities = CopyArray("CDirPlayRequest::CAnimScriptEntityPlayer **", other.requests[k].entities, entities);
    // The copy takes its own reference for each request, matching the release that Clear makes for
    // each.
    if (CBankFileScriptDataManager* owner =
            request.script ? SCRIPT_At<CBankFileScriptDataManager>(request.script->owner) : nullptr)
      owner->AddRefAnimScript(request.script);
    if (entityRequests)
      entityRequests[k] = CopyArray("CDirPlayRequest::ANIMSCRIPT_ENTITY_REQUEST *", other.entityRequests[k], entities);
  }
}

// Play requests.

CDirPlayRequest& CDirPlayRequest::operator=(const CDirPlayRequest& other) {
  // CopyFrom starts with Clear, so assigning a request to itself would empty it without this test.
  if (this != &other) CopyFrom(other);
  return *this;
}

void CDirPlayRequest::Clear() {
  for (CDirPlayRequestList& list : lists) list.Clear();
  SCRIPT_Free(shared);
  SCRIPT_Free(local);
  shared = local = nullptr;
  sharedCount = localCount = 0;
  stepCount = 0;
  script = nullptr;
  flags = 0;
}

// The request owns its arrays and lists, but the entity players in them and the director script
// are borrowed: no reference to the script is taken here, so it has to outlive the request.
void CDirPlayRequest::CopyFrom(const CDirPlayRequest& other) {
  Clear();
  stepCount = other.stepCount;
  script = other.script;
  flags = other.flags;
  sharedCount = other.sharedCount;
  localCount = other.localCount;
  shared = CopyArray("CDirScriptPlayer::CAnimScriptEntityPlayer*", other.shared, static_cast<size_t>(sharedCount));
  local = CopyArray("CDirScriptPlayer::CAnimScriptEntityPlayer*", other.local, static_cast<size_t>(localCount));
  for (int p = 0; p < DIRPLAY_PLAYERS; ++p) lists[p].CopyFrom(other.lists[p]);
}

int CDirPlayRequest::GetEntryCount() const {
  const DSCRIPT_CATEGORY* category = CategoryOf(script);
  return category ? category->entryCount : 0;
}

namespace {

DSCRIPT_ENTRY_INFO* EntryInfoAt(const DSCRIPT_HEADER* script, int entry) {
  DSCRIPT_CATEGORY* category = CategoryOf(script);
  if (!category || entry < 0 || entry >= category->entryCount) return nullptr;
  // Entry infos are walked in the category from the first one, since their sizes vary; the index
  // is checked beforehand.
  DSCRIPT_ENTRY_INFO* info = SCRIPT_FirstEntryInfo(category);
  for (int e = 0; e < entry; ++e) info = SCRIPT_Next(info);
  return info;
}

}  // namespace

int CDirPlayRequest::GetVariantCount(int entry) const {
  const DSCRIPT_ENTRY_INFO* info = EntryInfoAt(script, entry);
  return info ? info->variantCount : -1;
}

// Writes the choice into the script data, so it affects everyone who reads that script, not just
// this request. Returns 0 and changes nothing when the entry or variant is out of range.
int CDirPlayRequest::SetVariant(int entry, int variant) {
  DSCRIPT_ENTRY_INFO* info = EntryInfoAt(script, entry);
  if (!info || variant < 0 || variant >= info->variantCount) return 0;
  info->currentVariant = static_cast<int16_t>(variant);
  return 1;
}

// Counts steps across all entries. With stored variants of 2 and 3 steps, step 3 is the second
// step of entry 1, as entry 0 holds steps 0 and 1. A number outside the walk gives null.
DSCRIPT_STEP* CDirPlayRequest::StepAt(int step) const {
  DSCRIPT_STEP* found = nullptr;
  int n = 0;
  ForEachStep(script, [&](DSCRIPT_STEP* s) {
    if (n++ == step) found = s;
  });
  return found;
}

bool CDirPlayRequest::StepHasSecondRequest(int step) const {
  const DSCRIPT_STEP* s = StepAt(step);
  return s && s->hasSecond != 0;
}

int CDirPlayRequest::GetStepAnimIndex(int step, int player) const {
  const DSCRIPT_STEP* s = StepAt(step);
  CBankFileScriptDataManager* bank = OwnerOf(script);
  if (!s || !bank) return -1;
  // An index of -1 means no animation script has been chosen for the step yet, so there is no flat
  // index to report.
  const int index = player ? s->index1 : s->index0;
  return index == -1 ? -1 : bank->AnimScriptFlatIndex(player ? s->category1 : s->category0, index);
}

int CDirPlayRequest::GetStepAnimName(int step, char* buffer, int player) const {
  const DSCRIPT_STEP* s = StepAt(step);
  CBankFileScriptDataManager* bank = OwnerOf(script);
  if (!s || !bank) return 0;
  const int index = player ? s->index1 : s->index0;
  if (index == -1) return 0;
  const int written = bank->AnimScriptName(player ? s->category1 : s->category0, index, buffer);
  return written > 0 ? written : 0;
}

// The director player.

CDirScriptPlayer::CDirScriptPlayer(CBankFileScriptDataManager* bank, CAnimScriptPlayer** players, int count)
    : playerCount_(count < 0 ? 0 : count > DIRPLAY_PLAYERS ? DIRPLAY_PLAYERS : count),
      sharedCount_(bank ? bank->GetSharedEntityCount() : 0),
      localCount_(bank ? bank->MaxLocalEntityCount() : 0),
      bank_(bank) {
  // The scratch table is sized for the player with the largest capacity, because all players fill
  // their entity lists through it.
  for (int p = 0; p < playerCount_; ++p) {
    players_[p] = players ? players[p] : nullptr;
    if (players_[p] && players_[p]->Capacity() > scratchCount_) scratchCount_ = players_[p]->Capacity();
  }
  const char* tag = "CDirScriptPlayer::CAnimScriptEntityPlayer*";
  local_ = SCRIPT_AllocArray<CAnimScriptEntityPlayer*>(tag, static_cast<size_t>(localCount_));
  shared_ = SCRIPT_AllocArray<CAnimScriptEntityPlayer*>(tag, static_cast<size_t>(sharedCount_));
  scratch_ = SCRIPT_AllocArray<CAnimScriptEntityPlayer*>(tag, static_cast<size_t>(scratchCount_));
  // A table that could not be allocated counts as empty, so the loops never touch a null pointer.
  // With an empty scratch table StartRequest turns down every script that has entity records.
  if (!local_) localCount_ = 0;
  if (!shared_) sharedCount_ = 0;
  if (!scratch_) scratchCount_ = 0;
}

CDirScriptPlayer::~CDirScriptPlayer() {
  if (attached_) {
    attached_->~CDirPlayRequest();
    SCRIPT_Free(attached_);
  }
  SCRIPT_Free(local_);
  SCRIPT_Free(shared_);
  SCRIPT_Free(scratch_);
}

DSCRIPT_CATEGORY* CDirScriptPlayer::BoundCategory() const { return CategoryOf(script_); }

void CDirScriptPlayer::ClearTables() {
  for (int i = 0; i < localCount_; ++i) local_[i] = nullptr;
  for (int i = 0; i < sharedCount_; ++i) shared_[i] = nullptr;
}

// The local array must hold at least as many players as are bound here, and the shared array as
// many as the bank has shared entities; a null array leaves its slots null. Whatever was playing
// is stopped first, even when the new script is then rejected.
bool CDirScriptPlayer::Bind(DSCRIPT_HEADER* script, CAnimScriptEntityPlayer* const* local,
                            CAnimScriptEntityPlayer* const* shared) {
  DirStop();
  DSCRIPT_CATEGORY* category = CategoryOf(script);
  // Steps name animation scripts by category and index within the bank, so a script from another
  // bank is refused.
  if (!bank_ || !category || OwnerOf(script) != bank_) return false;
  if (!SCRIPT_WalkDirScript(script, bank_->BytesFrom(script), category, DirScriptWalk::Convert)) return false;
  // Takes the smaller of the category's local entities and the table size; Resolve gives null for
  // local references beyond it.
  boundLocal_ = category->localEntityCount < localCount_ ? category->localEntityCount : localCount_;
  for (int i = 0; i < boundLocal_; ++i) local_[i] = local ? local[i] : nullptr;
  for (int i = 0; i < sharedCount_; ++i) shared_[i] = shared ? shared[i] : nullptr;
  script_ = script;
  entriesLeft_ = category->entryCount;
  nextEntry_ = entriesLeft_ > 0 ? SCRIPT_FirstEntry(script) : nullptr;
  currentEntry_ = nullptr;
  currentVariant_ = nullptr;
  return true;
}

// Keeps a valid stored variant unless a reroll is asked for, and replaces one that is out of range
// in either case. An entry without variants is left as it is.
void CDirScriptPlayer::PickVariant(DSCRIPT_ENTRY_INFO* info, bool reroll) {
  const int count = info->variantCount;
  if (count <= 0) return;
  if (reroll || info->currentVariant < 0 || info->currentVariant >= count)
    info->currentVariant = static_cast<int16_t>(RUNTIME_rand() % count);
}

DSCRIPT_VARIANT* CDirScriptPlayer::VariantOf(DSCRIPT_ENTRY* entry) const { return StoredVariant(entry); }

// Moves to the next entry and resets the step state without starting a step; DirUpdate does that.
// Returns null for an entry without steps and clears the current entry, which makes DirUpdate's
// first loop go on to the one after.
DSCRIPT_ENTRY_INFO* CDirScriptPlayer::NextEntry() {
  if (!script_ || !nextEntry_) return nullptr;
  --entriesLeft_;
  currentEntry_ = nextEntry_;
  nextEntry_ = entriesLeft_ > 0 ? SCRIPT_Next(currentEntry_) : nullptr;
  DSCRIPT_ENTRY_INFO* info = InfoOf(currentEntry_);
  // Runs before the pick, so the hook still sees the variant stored earlier.
  OnEntryStart(info);
  // An attached request was prepared with certain variants, so they are not rolled again.
  PickVariant(info, !attached_ && reroll_);
  currentVariant_ = VariantOf(currentEntry_);
  active_ = true;
  finished_ = false;
  currentStep_ = nullptr;
  nextStep_ = currentVariant_ ? SCRIPT_FirstStep(currentVariant_) : nullptr;
  stepsLeft_ = currentVariant_ ? currentVariant_->stepCount : 0;
  framesLeft_ = 0;
  // A negative cursor keeps FireEvents idle until a step starts and sets it to 0.
  eventCursor_ = -1;
  duration_ = -1;
  if (stepsLeft_ == 0) {
    currentEntry_ = nullptr;
    return nullptr;
  }
  return info;
}

void CDirScriptPlayer::FireEvents() {
  if (!script_ || !currentStep_) return;
  const DSCRIPT_EVENT* events = SCRIPT_StepEvents(currentStep_);
  while (eventCursor_ >= 0 && static_cast<uint32_t>(eventCursor_) < currentStep_->eventCount) {
    // Maps the step's elapsed part to 0 to 255. With a duration of 10 and 4 frames left, 4 * 255 /
    // 10 is 102 and the progress 153. A step of zero length counts as complete at once, which also
    // avoids dividing by zero.
    const int progress = duration_ == 0 ? 255 : 255 - framesLeft_ * 255 / duration_;
    const DSCRIPT_EVENT& event = events[eventCursor_];
    // Stops at the first event that is not due, so events have to be stored in order of time.
    if (event.time > progress) return;
    // The cursor moves on before the handler runs: if the handler calls DirStop, which fires the
    // remaining events itself, this one is not sent twice.
    ++eventCursor_;
    OnScriptEvent(event.event, event.first, event.second);
    if (!currentStep_) return;  // the handler stopped the script
  }
}

// Returns 1 only in the call that finds the script finished and stops it, otherwise 0, also when
// nothing is active. The first loop skips used-up entries and those without steps.
int CDirScriptPlayer::DirUpdate() {
  while ((!currentEntry_ || (stepsLeft_ <= 0 && framesLeft_ <= 0)) && script_ && nextEntry_) NextEntry();
  if (!active_) return 0;
  // A step whose start returns 2 is seen with 2, 1 and 0 frames left, and the next one starts when
  // the count drops to -1. A step that returns 0 therefore still takes one frame.
  --framesLeft_;
  // Fires what is still due in the current step before the loop below can replace it.
  FireEvents();
  if (framesLeft_ <= 0 && stepsLeft_ <= 0) finished_ = true;
  while (framesLeft_ < 0) {
    for (int p = 0; p < playerCount_; ++p)
      if (players_[p]) players_[p]->Stop();
    if (stepsLeft_ <= 0) {
      // Clearing the flag first keeps DirStop from firing events again at the normal end of the
      // script; they were handled above.
      active_ = false;
      finished_ = true;
      currentEntry_ = nullptr;
      if (!nextEntry_) {
        DirStop();
        return 1;
      }
      NextEntry();
      if (!active_ || !nextStep_) continue;
    }
    DSCRIPT_STEP* step = nextStep_;
    const int result = StartStep(step);
    --stepsLeft_;
    framesLeft_ = result;
    duration_ = result;
    eventCursor_ = 0;
    currentStep_ = step;
    nextStep_ = stepsLeft_ > 0 ? SCRIPT_Next(step) : nullptr;
  }
  OnDirFrame();
  // Lets events at time 0 of a step started in this call fire in the same frame, before the
  // players advance.
  FireEvents();
  for (int p = 0; p < playerCount_; ++p)
    if (players_[p]) players_[p]->Update();
  // Player 0 leads: once it has nothing to play, player 1 is stopped even if its own script would
  // run longer.
  if (playerCount_ > 1 && players_[0] && players_[1] && players_[0]->IsIdle()) players_[1]->Stop();
  return 0;
}

// References below SCRIPT_SHARED_ENTITY_BASE index the local table, the rest the shared one, so
// the base plus 2 is shared slot 2. Negative or out-of-range references give null, which leaves
// the choice to the animation player.
CAnimScriptEntityPlayer* CDirScriptPlayer::Resolve(int reference) const {
  if (reference < 0) return nullptr;
  if (reference < SCRIPT_SHARED_ENTITY_BASE) return reference < boundLocal_ ? local_[reference] : nullptr;
  const int slot = reference - SCRIPT_SHARED_ENTITY_BASE;
  return slot < sharedCount_ ? shared_[slot] : nullptr;
}

// The output needs room for every entity record of the script. Returns all references the script
// takes up, even those without a record: with 2 records and 3 references two slots are filled and
// 3 is returned, so the second request reads from reference 3.
int CDirScriptPlayer::FillEntities(const DSCRIPT_STEP* step, int firstReference, const ANIMSCRIPT_HEADER* script,
                                   CAnimScriptEntityPlayer** out) const {
  const int records = script->entityCount;
  const int references = script->entityRefCount;
  for (int k = 0; k < records; ++k) out[k] = nullptr;
  for (int k = 0; k < references && k < records; ++k) out[k] = Resolve(SCRIPT_StepReference(step, firstReference + k));
  return references;
}

// Starts one of a step's two requests and returns its length in frames, or 0 when nothing started.
// With attached lists the player takes its next prebuilt request and the step's own fields are not
// used.
int CDirScriptPlayer::StartRequest(int player, DSCRIPT_STEP* step, int firstReference, int* consumed) {
  *consumed = 0;
  if (attached_ && (attached_->flags & DIRPLAY_LISTS))
    return player < playerCount_ && players_[player] ? players_[player]->PlayNext(&attached_->lists[player]) : 0;
  const int category = player ? step->category1 : step->category0;
  const int index = player ? step->index1 : step->index0;
  ANIMSCRIPT_HEADER* script = nullptr;
  if (attached_)
    script = bank_->GetAnimScript(category, index);
  else
    script = index == -1 || rotate_ ? bank_->NextAnimScript(category) : bank_->GetAnimScript(category, index);
  if (!script) return 0;
  if (player >= playerCount_ || !players_[player] || !SCRIPT_PrepareAnimScript(script) ||
      script->entityCount > scratchCount_) {
    // Every path after a successful lookup gives the script back exactly once, here or after Play.
    bank_->ReleaseAnimScript(script, true);
    return 0;
  }
  *consumed = FillEntities(step, firstReference, script, scratch_);
  // Plays the whole script from frame 0. When rotating, track -1 replaces the step's track, and
  // only the second request carries an entity id.
  ANIMSCRIPT_REQUEST request{script,    scratch_, player ? step->placement1 : step->placement0,
                             rotate_ ? -1 : (player ? step->track1 : step->track0),
                             0,         script->lastFrame, player ? step->entityId1 : -1};
  const int result = players_[player]->Play(request);
  bank_->ReleaseAnimScript(script, true);
  return result;
}

int CDirScriptPlayer::StartStep(DSCRIPT_STEP* step) {
  OnStepStart(step);
  int consumed = 0;
  // The first request alone sets the step's length; the result of the second is dropped. The
  // second reads its entity references after those the first one used.
  const int result = StartRequest(0, step, 0, &consumed);
  if (step->hasSecond) {
    int second = 0;
    StartRequest(1, step, consumed, &second);
  }
  // Comes after OnStepStart, which clears the pending value in the derived player; a step with -1
  // thus leaves nothing pending.
  if (step->dirValue != -1) OnStepValue(step->dirValue);
  if (stepCounter_ >= 0) ++stepCounter_;
  return result;
}

void CDirScriptPlayer::DirStop() {
  // The players are stopped before the attached request is destroyed, since they may be playing
  // from its lists.
  for (int p = 0; p < playerCount_; ++p)
    if (players_[p]) players_[p]->Stop();
  if (attached_) {
    attached_->~CDirPlayRequest();
    SCRIPT_Free(attached_);
    attached_ = nullptr;
  }
  stepCounter_ = -1;
  if (script_) {
    OnDirStop();
    // Stopping in mid-step sets the progress to 255, so the step's remaining events still go out.
    // This has to happen before the script and step pointers are cleared below.
    if (active_) {
      framesLeft_ = 0;
      FireEvents();
      active_ = false;
      finished_ = true;
    }
  }
  script_ = nullptr;
  currentEntry_ = nextEntry_ = nullptr;
  currentVariant_ = nullptr;
  currentStep_ = nextStep_ = nullptr;
  entriesLeft_ = 0;
  boundLocal_ = 0;
  ClearTables();
}

// Also true between two entries, when the last step has run out but more entries follow, so it
// does not mean that the whole script has ended.
bool CDirScriptPlayer::IsIdle() const { return !currentEntry_ || (stepsLeft_ <= 0 && framesLeft_ <= 0); }

const char* CDirScriptPlayer::GetCurrentVariantName() const {
  if (!script_ || !currentEntry_ || !currentVariant_) return nullptr;
  const DSCRIPT_VARIANT_INFO* info = SCRIPT_At<DSCRIPT_VARIANT_INFO>(currentVariant_->info);
  return info ? info->name : nullptr;
}

DSCRIPT_ENTRY_INFO* CDirScriptPlayer::GetCurrentEntryInfo() const { return InfoOf(currentEntry_); }

DSCRIPT_ENTRY_INFO* CDirScriptPlayer::GetNextEntryInfo() const { return InfoOf(nextEntry_); }

// Builds one player's list from the stored variants. Player 0 gets a request for every step,
// player 1 only for steps with a second one. List 0 must be built first, because list 1 reads its
// scripts.
bool CDirScriptPlayer::BuildList(CDirPlayRequest* request, int player, bool entityRequests) {
  CDirPlayRequestList& list = request->lists[player];
  int count = 0;
  ForEachStep(script_, [&](DSCRIPT_STEP* step) { count += player == 0 || step->hasSecond ? 1 : 0; });
  list.flags = DIRPLAY_LIST_REQUESTS;
  if (count == 0) return true;
  list.requests = SCRIPT_AllocArray<ANIMSCRIPT_REQUEST>("CDirPlayRequest::ANIMSCRIPT_REQUEST*",
                                                        static_cast<size_t>(count), kRequestMemory);
  if (!list.requests) return false;
  list.count = count;
  if (entityRequests) {
    list.entityRequests = SCRIPT_AllocArray<ANIMSCRIPT_ENTITY_REQUEST*>(
        "CDirPlayRequest::ANIMSCRIPT_ENTITY_REQUEST **", static_cast<size_t>(count), kRequestMemory);
    if (list.entityRequests) list.flags |= DIRPLAY_LIST_ENTITY_REQUESTS;
  }
  int k = 0, stepIndex = 0;
  ForEachStep(script_, [&](DSCRIPT_STEP* step) {
    // Counts all steps, while k counts the requests written. If only steps 1 and 2 of three have a
    // second request, list 1 fills slots 0 and 1 while this index is 1 and 2, matching list 0.
    const int at = stepIndex++;
    if (player == 1 && !step->hasSecond) return;
    ANIMSCRIPT_REQUEST& out = list.requests[k];
    const int category = player ? step->category1 : step->category0;
    if ((player ? step->index1 : step->index0) == -1) {
      // The chosen index is written back into the step, so later queries name the same animation
      // script as the list.
      const int16_t index = static_cast<int16_t>(bank_->NextAnimScriptIndex(category));
      if (player)
        step->index1 = index;
      else
        step->index0 = index;
    }
    ANIMSCRIPT_HEADER* script = bank_->GetAnimScript(category, player ? step->index1 : step->index0);
    // A script that cannot be prepared leaves a request with a null script, which keeps the later
    // requests in their places. A usable one keeps its reference until the list is cleared.
    if (script && !SCRIPT_PrepareAnimScript(script)) {
      bank_->ReleaseAnimScript(script, true);
      script = nullptr;
    }
    out.script = script;
    out.placement = player ? step->placement1 : step->placement0;
    out.track = rotate_ ? -1 : (player ? step->track1 : step->track0);
    out.start = 0;
    out.end = script ? script->lastFrame : 0;
    out.entityId = player ? step->entityId1 : -1;
    if (script && script->entityCount > 0) {
      out.entities = SCRIPT_AllocArray<CAnimScriptEntityPlayer*>(
          "CDirPlayRequest::CAnimScriptEntityPlayer **", script->entityCount, kRequestMemory);
      // Request 1 reads after the references request 0's script took.
      const ANIMSCRIPT_HEADER* first = player ? request->lists[0].requests[at].script : nullptr;
      if (out.entities) FillEntities(step, first ? first->entityRefCount : 0, script, out.entities);
      if (list.entityRequests && players_[player]) {
        list.entityRequests[k] = SCRIPT_AllocArray<ANIMSCRIPT_ENTITY_REQUEST>(
            "CDirPlayRequest::ANIMSCRIPT_ENTITY_REQUEST *", script->entityCount, kRequestMemory);
        if (list.entityRequests[k] && out.entities)
          players_[player]->PrepareEntityRequests(out, list.entityRequests[k]);
      }
    }
    ++k;
  });
  return true;
}

// Settles the choices for the bound script and returns its number of steps, 0 when none is bound.
// Without DIRPLAY_RECORDED the request gets no script, and Attach refuses it.
int CDirScriptPlayer::Prepare(CDirPlayRequest* request, uint32_t flags) {
  if (!request) return 0;
  request->Clear();
  if (!script_) return 0;
  const DSCRIPT_CATEGORY* category = BoundCategory();
  int steps = 0;
  DSCRIPT_ENTRY* entry = SCRIPT_FirstEntry(script_);
  for (int e = 0; e < category->entryCount; ++e, entry = SCRIPT_Next(entry)) {
    // Variants are settled before the lists are built, because BuildList walks the variants stored
    // here.
    PickVariant(InfoOf(entry), reroll_);
    DSCRIPT_VARIANT* variant = VariantOf(entry);
    if (!variant) continue;
    DSCRIPT_STEP* step = SCRIPT_FirstStep(variant);
    for (int s = 0; s < variant->stepCount; ++s, step = SCRIPT_Next(step), ++steps)
      if (rotate_ || step->index0 == -1) step->index0 = static_cast<int16_t>(bank_->NextAnimScriptIndex(step->category0));
  }
  if (flags & DIRPLAY_RECORDED) {
    request->script = script_;
    request->stepCount = steps;
    request->localCount = localCount_;
    request->sharedCount = sharedCount_;
    request->local = CopyArray("CDirScriptPlayer::CAnimScriptEntityPlayer*", local_, static_cast<size_t>(localCount_));
    request->shared =
        CopyArray("CDirScriptPlayer::CAnimScriptEntityPlayer*", shared_, static_cast<size_t>(sharedCount_));
    request->flags = DIRPLAY_RECORDED;
  }
  if (flags & DIRPLAY_LISTS) {
    bool built = true;
    for (int p = 0; p < DIRPLAY_PLAYERS; ++p) built = BuildList(request, p, flags & DIRPLAY_ENTITY_REQUESTS) && built;
    if (built) request->flags |= DIRPLAY_LISTS | (flags & DIRPLAY_ENTITY_REQUESTS);
  }
  return steps;
}

bool CDirScriptPlayer::Attach(const CDirPlayRequest* request) {
  DirStop();
  if (!request || !request->script) return false;
  if (!Bind(request->script, request->local, request->shared)) return false;
  void* block = SCRIPT_Alloc("CDirPlayRequest::Constructor", sizeof(CDirPlayRequest), kRequestMemory);
  // Without memory for the copy the script stays bound and plays directly from its steps.
  if (!block) return true;
  // Set only after Bind, whose DirStop would destroy an attached request and reset the step
  // counter. The copy leaves the caller free to clear its own request.
  attached_ = new (block) CDirPlayRequest(*request);
  stepCounter_ = 0;
  return true;
}

// The game's director player.

void CZYVDirScriptPlayer::OnScriptEvent(int event, int first, int second) {
  EVSetContext(0, nullptr);
  EVSendWithContext(event, first, second);
}

// A value of 0 is recorded but starts no transition; any other is preloaded now and sent when the
// step runs out.
void CZYVDirScriptPlayer::OnStepValue(int value) {
  pendingValue_ = value;
  if (value == 0) return;
  transitionPending_ = true;
  TRANS_SetPreload(value);
}

void CZYVDirScriptPlayer::OnStepStart(DSCRIPT_STEP*) {
  transitionPending_ = false;
  pendingValue_ = 0;
}

void CZYVDirScriptPlayer::OnDirFrame() {
  if (!transitionPending_) return;
  // The event goes out with 1 one frame before the step's end and with the step's value on its
  // last frame. A step of zero length sends only the latter.
  if (FramesLeft() == 1) EVSendWithContext(kTransitionEvent, 1, 0);
  if (FramesLeft() == 0) EVSendWithContext(kTransitionEvent, pendingValue_, 0);
}

// DirStop calls this whenever a script is bound, so binding a new script over a running one sends
// the event too, ahead of the old step's remaining events.
void CZYVDirScriptPlayer::OnDirStop() { EVSendWithContext(kCameraSceneEvent, 1, 0); }
