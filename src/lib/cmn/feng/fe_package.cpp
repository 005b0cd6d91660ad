/*
 * Moves a package's objects through their scripts step by step and keeps the tables that route
 * messages to them. Update stores the engine and passes the top-level objects to UpdateObject,
 * which advances the current script, hands the time just covered to FireEvents and the script to
 * EvaluateTracks, then descends into groups. UpdateObject and EvaluateTracks share updateEngine
 * and the object's flag bits, which they clear only through the engine's change mask, so Update
 * has to run first. BuildTargetLists and CollectNames work from the responses instead and pack
 * what they find for lookup by message id and for the host.
 */
#include "lib/cmn/feng/fe_package.h"

#include <cstring>
#include <vector>

#include "lib/cmn/feng/fe_pool.h"
#include "lib/cmn/feng/fengine.h"

namespace {

// bit &= mask for the given bits: with the keep-everything mask nothing is cleared.
void clearThroughMask(uint32_t& flags, uint32_t bits, uint32_t mask) { flags &= ~bits | mask; }

void markNeedsDraw(uint32_t& flags) {
  if (flags & FEOBJ_LIVE_BITS) flags |= FEOBJ_NEEDS_DRAW;
}

// A track's offset counts 4-byte words while its size counts bytes: a 4-byte value at offset 3
// ends at byte 16 and needs a block of at least 16 bytes.
bool insideBlock(const FEObject& object, const FETrack& track) {
  return object.props && size_t{track.offset} * 4 + track.valueSize <= object.propsSize;
}

// Alpha is the fourth word of the property block, bytes 12 to 15. An object with no block, or one
// under 16 bytes, reads as alpha 0.
int32_t alphaOf(const FEObject& object) {
  int32_t alpha = 0;
  if (object.props && object.propsSize >= 16) std::memcpy(&alpha, object.props + 12, 4);
  return alpha;
}

}  // namespace

FEPackage::~FEPackage() {
  objects.DeleteAll();
  FreeTargets();
  delete[] requests;
  delete[] instances;
  delete[] buttonMap.objects;
  delete[] resourceNames;
  delete[] sourceText;
}

// Frees the lists but not the objects in them, which belong to the object tree. Pointer and count
// return to empty, so a repeated call finds nothing to free.
void FEPackage::FreeTargets() {
  for (uint32_t i = 0; i < targetCount; ++i) delete[] targets[i].objects;
  delete[] targets;
  targets = nullptr;
  targetCount = 0;
}

void FEPackage::BuildTargetLists() {
  FreeTargets();
  std::vector<uint32_t> ids, counts;
  auto forEachResponse = [&](auto&& use) {
    FEVisitObjects(objects, [&](FEObject* object) {
      for (const FEMessageResponse* r = FEFirst<FEMessageResponse>(object->responses); r; r = FENext(r))
        use(object, r->messageId);
      return true;
    });
  };
  // Returns ids.size() for an id not listed yet, which the counting pass takes as the sign to add
  // it.
  auto slotOf = [&](uint32_t id) -> size_t {
    size_t at = 0;
    while (at < ids.size() && ids[at] != id) ++at;
    return at;
  };
  // This pass only counts, so that the arrays can be allocated at their exact size; the second
  // pass fills them and must meet the same responses. With object A answering 5 and 7 and object B
  // answering 5, ids becomes {5, 7} and counts {2, 1}.
  forEachResponse([&](FEObject*, uint32_t id) {
    const size_t at = slotOf(id);
    if (at == ids.size()) {
      ids.push_back(id);
      counts.push_back(0);
    }
    ++counts[at];
  });
  if (ids.empty()) return;
  targets = new FEMsgTargetList[ids.size()];
  targetCount = static_cast<uint32_t>(ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    targets[i].messageId = ids[i];
    targets[i].capacity = counts[i];
    targets[i].objects = new FEObject*[counts[i]]();
  }
  forEachResponse([&](FEObject* object, uint32_t id) {
    FEMsgTargetList& list = targets[slotOf(id)];
    list.objects[list.count++] = object;
  });
}

FENameCollection* FEPackage::CollectNames() const {
  std::vector<const FECommand*> found;
  auto collect = [&](const FEList& list) {
    for (const FEMessageResponse* r = FEFirst<FEMessageResponse>(list); r; r = FENext(r))
      for (uint32_t i = 0; i < r->count; ++i) {
        const FECommand& c = r->commands[i];
        if (c.text && (c.code == 512 || c.code == 513 || c.code == 514 || c.code == 516)) found.push_back(&c);
      }
  };
  collect(responses);
  FEVisitObjects(objects, [&](FEObject* object) {
    collect(object->responses);
    return true;
  });
  if (found.empty()) return nullptr;
  // Header, entries and texts share one block, so a single free releases them. The texts "ab" and
  // "c" take two entries plus 3 + 2 bytes, terminators included.
  size_t bytes = sizeof(FENameCollection) + found.size() * sizeof(FECollectedName);
  for (const FECommand* c : found) bytes += std::strlen(c->text) + 1;
  if (bytes > INT32_MAX) return nullptr;
  auto* block = static_cast<FENameCollection*>(FEngAlloc(static_cast<uint32_t>(bytes)));
  if (!block) return nullptr;
  block->count = static_cast<uint32_t>(found.size());
  char* text = reinterpret_cast<char*>(block->Names() + found.size());
  for (size_t i = 0; i < found.size(); ++i) {
    const size_t length = std::strlen(found[i]->text) + 1;
    std::memcpy(text, found[i]->text, length);
    block->Names()[i] = {text, found[i]->code};
    text += length;
  }
  return block;
}

const FEMsgTargetList* FEPackage::FindTargets(uint32_t messageId) const {
  for (uint32_t i = 0; i < targetCount; ++i)
    if (targets[i].messageId == messageId) return &targets[i];
  return nullptr;
}

void FEPackage::ResetObjects() {
  FEVisitObjects(objects, [](FEObject* object) {
    object->Reset();
    return true;
  });
}

void FEPackage::Update(FEngine* engine, int32_t step) {
  // Stored before the walk because the change mask is taken from it. Without an engine the mask is
  // all ones, so no flag bit is cleared, and FireEvents returns at once.
  updateEngine = engine;
  updateStep = step;
  for (FEObject* object = FEFirst<FEObject>(objects); object;) {
    // The link is read before the update, since events fired during it reach handlers that could
    // change the list.
    FEObject* next = FENext(object);
    UpdateObject(object, step);
    object = next;
  }
}

void FEPackage::UpdateObject(FEObject* object, int32_t step) {
  const uint32_t mask = updateEngine ? updateEngine->ChangeMask() : 0xFFFFFFFF;
  const bool isRunning = flags & FEPKG_RUNNING;
  uint32_t& bits = object->flags;
  // When the last live bit goes during a step, the draw bit stays set for that step and is cleared
  // here on the next one.
  if (bits & FEOBJ_LIVE_BITS) bits |= FEOBJ_NEEDS_DRAW;
  else clearThroughMask(bits, FEOBJ_NEEDS_DRAW, mask);

  FEScript* script = object->current;
  bool restingUnmoved = false;
  if (script) {
    const int32_t t0 = script->time;
    const int64_t length = script->length;
    const int32_t t1 = t0 + step;
    script->time = t1;
    if (t1 < length) {
      if (isRunning && script->eventCount) {
        if (script->Loops() && t1 < t0) {
          FireEvents(updateEngine, object, script, t0, static_cast<int32_t>(length));
          FireEvents(updateEngine, object, script, 0, t1);
        } else {
          FireEvents(updateEngine, object, script, t0, t1);
        }
      }
    } else if (isRunning) {
      // The script ends within this step. With length 100, time 90 and a step of 20, t1 is 110: a
      // following script starts at time 10, a looping one goes on at 10, and any other is parked
      // at 101, one past its end.
      const int32_t end = static_cast<int32_t>(length);
      if (script->following) {
        FEScript* following = script->following;
        // The outgoing script is evaluated while it is still current; after the switch only the
        // following script is.
        EvaluateTracks(object, script);
        FireEvents(updateEngine, object, script, t0, end);
        script->time = 0;
        object->current = following;
        object->ApplyScriptBase();
        following->time = t1 - end;
        FireEvents(updateEngine, object, following, 0, following->time);
        script = following;
      } else if (!script->Loops()) {
        FireEvents(updateEngine, object, script, t0, end);
        script->time = end + 1;
      } else if (end <= 0) {
        // Without a positive length there is no lap to take the remainder of, and the modulo below
        // would divide by zero.
        script->time = 0;
      } else {
        FireEvents(updateEngine, object, script, t0, end);
        script->time = t1 % end;
        FireEvents(updateEngine, object, script, 0, script->time);
        object->ApplyScriptBase();
      }
    }
    // True from the second step on which a finished script sits at length + 1. Its values can't
    // change any more, so evaluation is skipped unless the object was changed from outside, and
    // the running bits are dropped below.
    restingUnmoved = t0 == script->time && int64_t{script->time} == int64_t{script->length} + 1;
    const bool skip = restingUnmoved && !(bits & FEOBJ_CHANGED) && isRunning;
    if (!skip) EvaluateTracks(object, script);
  }
  if (object->kind == FE_GROUP) {
    if (auto* group = dynamic_cast<FEGroup*>(object)) {
      for (FEObject* child = FEFirst<FEObject>(group->children); child;) {
        FEObject* next = FENext(child);
        UpdateObject(child, step);
        child = next;
      }
    }
  } else if (object->kind == FE_MOVIE) {
    if (auto* movie = dynamic_cast<FEMovie*>(object); movie && isRunning) movie->playTime += static_cast<uint32_t>(step);
  }
  const bool movieStopped = object->kind == FE_MOVIE && !isRunning;
  if (!movieStopped && isRunning && restingUnmoved && !(bits & FEOBJ_CHANGED))
    clearThroughMask(bits, FEOBJ_COLOR_RUNNING | FEOBJ_TRACKS_RUNNING, mask);
  clearThroughMask(bits, FEOBJ_CHANGED, mask);
  markNeedsDraw(bits);
}

void FEPackage::FireEvents(FEngine* engine, FEObject* object, const FEScript* script, int32_t from, int32_t to) {
  if (to < from || !engine) return;
  // The range is half open, so an event at exactly t1 fires on the next step, which starts there.
  // The script's end is the exception: no later step starts from it, so events at the end time are
  // included.
  const bool toEnd = int64_t{to} == int64_t{script->length};
  for (uint32_t i = 0; i < script->eventCount; ++i) {
    const FEEvent event = script->events[i];
    const int64_t time = event.time;
    if (time < from) continue;
    // Stops at the first event past the range, which relies on the events being sorted by time.
    if (!(time < to || (toEnd && time <= to))) break;
    if (event.target == 0) {
      if (event.messageId == FEEVENT_MOVE_FOCUS) focused = FindObjectById(0);
      else engine->SendMessage(event.messageId, object, this, 0, 0);
    } else if (event.target == -1) {
      if (engine->host) engine->host->OnGameMessage(event.messageId, object, 0, this);
    } else if (event.target == -4 || event.target == -5 || event.target == -6) {
      engine->SendMessage(event.messageId, object, this, event.target, 0);
    } else {
      // Other values are object ids. A message whose object isn't found goes out with target code
      // 0 instead.
      FEObject* target = FindObjectById(static_cast<uint32_t>(event.target));
      if (event.messageId == FEEVENT_MOVE_FOCUS) {
        focused = target;
      } else if (target) {
        engine->SendMessageTo(event.messageId, object, this, target, 0);
      } else {
        engine->SendMessage(event.messageId, object, this, 0, 0);
      }
    }
  }
}

void FEPackage::EvaluateTracks(FEObject* object, FEScript* script) {
  const uint32_t mask = updateEngine ? updateEngine->ChangeMask() : 0xFFFFFFFF;
  uint32_t& bits = object->flags;
  const int32_t t = script->time;
  auto evaluate = [&](FETrack& track, bool honourFinished) {
    if (!insideBlock(*object, track)) return;
    if (honourFinished && track.Finished()) return;
    FETrack_Evaluate(track, t, object->props);
    // A track without keys holds a constant, so one evaluation is enough and later steps skip it.
    if (honourFinished && track.keys.Empty()) track.SetFinished(true);
  };
  // The colour at offset 0 contains alpha, so it must be evaluated before alpha decides whether
  // the other tracks are worth evaluating.
  const bool colourFirst = script->trackCount && script->tracks[0].offset == 0;
  if (flags & FEPKG_RUNNING) {
    if (colourFirst) {
      FETrack& colour = script->tracks[0];
      if (colour.Finished()) clearThroughMask(bits, FEOBJ_COLOR_RUNNING, mask);
      else bits |= FEOBJ_COLOR_RUNNING;
      evaluate(colour, true);
    }
    if (alphaOf(*object) != 0 && script->trackCount) {
      bool allFinished = true;
      for (uint32_t i = 0; i < script->trackCount; ++i) {
        FETrack& track = script->tracks[i];
        evaluate(track, true);
        // Only tracks in the first 16 words keep the running bit set; those further on are
        // evaluated without affecting it.
        if (track.offset < 16 && !track.Finished()) allFinished = false;
      }
      if (allFinished) clearThroughMask(bits, FEOBJ_TRACKS_RUNNING, mask);
      else bits |= FEOBJ_TRACKS_RUNNING;
    } else if (alphaOf(*object) == 0) {
      clearThroughMask(bits, FEOBJ_TRACKS_RUNNING, mask);
    }
  } else {
    // While the package isn't running, finished marks are neither obeyed nor set, so the block
    // shows the values for the script's current time.
    if (colourFirst) evaluate(script->tracks[0], false);
    if (alphaOf(*object) != 0)
      for (uint32_t i = 0; i < script->trackCount; ++i) evaluate(script->tracks[i], false);
  }
  markNeedsDraw(bits);
}
