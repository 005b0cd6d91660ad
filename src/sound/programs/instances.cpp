// Program instances: made when a template's function is called, run once a
// control frame by the runner, destroyed by their own routine 4 or with
// their bank. Instances live in the library heap; the library keeps their
// links in a record of its own, so that a program can never reach them.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/runtime/print.h"
#include "sound/banks/banks.h"
#include "sound/core/state.h"
#include "sound/output/output.h"
#include "sound/programs/bytecode.h"
#include "sound/programs/instance.h"
#include "sound/programs/programs.h"
#include "sound/programs/template_layout.h"

namespace {

// SND_programsprepare turns a checked bank's offsets into addresses and hooks createInstance onto
// each template's function. A call then gets its own copy of the template's data, with store
// listeners that write arriving values straight into the blocks of that copy. At each control
// frame runFrame interprets every listed instance's program from its first instruction, and an
// instance that ended itself is destroyed after its program returns. One shared state holds the
// run list, the lists by template and the count of deferred frames.
struct Programs {
  SndInstance* runHead = nullptr;
  SndInstance* runNext = nullptr;  // the runner's next instance during a pass
  std::unordered_map<const SndTemplate*, SndBank*> banks;
  std::unordered_map<const SndTemplate*, SndInstance*> instances;
  SndControlNode runner{};
  bool runnerListed = false;
  bool deferred = false;
  int deferredFrames = 0;
};

Programs& programs() {
  static Programs state;
  return state;
}

uint32_t addressWord(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

template <typename Visit>
void forEachTemplate(SndBank* bank, Visit visit) {
  auto* at = reinterpret_cast<uint8_t*>(bank) + bank->firstTemplate;
  for (int t = 0; t < bank->templateCount; ++t) {
    auto* owner = reinterpret_cast<SndTemplate*>(at);
    visit(owner);
    // Templates vary in length: 2 players and 1 call handle add 12 bytes to the header. The counts
    // are read after the visit, so a visitor must leave them and the template's memory in place.
    at += sizeof(SndTemplate) + 4 * (uint32_t{owner->playerCount} + owner->callHandleCount);
  }
}

ToviNode* nodeAt(SndInstance& instance, uint32_t block, uint32_t node) {
  return reinterpret_cast<ToviNode*>(instance.data + block + node);
}

// The binding listeners: each gets its block as argument.
void postArrived(const int32_t*, void* block) {
  // The values of the post are ignored; the program sees the word at 16 become 1.
  const int32_t flag = 1;
  std::memcpy(static_cast<uint8_t*>(block) + 16, &flag, 4);
}

void variableChanged(const int32_t* value, void* block) { std::memcpy(static_cast<uint8_t*>(block) + 24, value, 4); }

void callClosed(ToviCall* call, void* block) {
  auto* bytes = static_cast<uint8_t*>(block);
  // The byte at 16 tells how many words are kept: 3 values fill bytes 20 to 31.
  if (call->values) std::memcpy(bytes + 20, call->values, 4 * size_t{bytes[16]});
}

void eventArrived(const int32_t* values, void* block) {
  auto* bytes = static_cast<uint8_t*>(block);
  // An event without values still sets the arrival byte at 25 and leaves the earlier values
  // standing.
  if (values) std::memcpy(bytes + 28, values, 4 * size_t{bytes[24]});
  bytes[25] = 1;
}

void unlinkRun(SndInstance* instance) {
  Programs& state = programs();
  // If a program destroys the instance that is next in the pass, the runner's saved pointer has to
  // move on, or the pass would go on with freed memory.
  if (state.runNext == instance) state.runNext = instance->nextRun;
  if (instance->previousRun)
    instance->previousRun->nextRun = instance->nextRun;
  else
    state.runHead = instance->nextRun;
  if (instance->nextRun) instance->nextRun->previousRun = instance->previousRun;
}

void destroyNow(SndInstance* instance) {
  Programs& state = programs();
  SndTemplate* owner = instance->owner;
  if (instance->previousInTemplate)
    instance->previousInTemplate->nextInTemplate = instance->nextInTemplate;
  else
    state.instances[owner] = instance->nextInTemplate;
  if (instance->nextInTemplate) instance->nextInTemplate->previousInTemplate = instance->previousInTemplate;
  unlinkRun(instance);
  // Reading the layout again gives the same blocks as in createInstance, so each listener added
  // there is removed here. That must come before SND_free, as the nodes lie inside the instance's
  // data.
  SndTemplateLayout layout;
  layout.Read(nullptr, 0, owner);
  if (layout.postBlock) Tovi::RemovePostListener(instance->call, nodeAt(*instance, layout.postBlock, 0));
  for (const uint32_t block : layout.variableOrder)
    Tovi::RemoveObserver(reinterpret_cast<ToviHandle*>(instance->data + block), nodeAt(*instance, block, 8));
  if (layout.closingBlock) Tovi::RemoveReleaseListener(instance->call, nodeAt(*instance, layout.closingBlock, 0));
  for (const auto& [block, values] : layout.eventOrder)
    Tovi::RemoveEventListener(reinterpret_cast<ToviHandle*>(instance->data + block), nodeAt(*instance, block, 8));
  SND_stopplayers(*instance);
  for (const auto& held : instance->heldCalls) Tovi::ReleaseInstance(held.second);
  owner->liveInstances = static_cast<uint16_t>(owner->liveInstances - 1);
  SND_free(instance->data);
  delete instance;
}

// The template's call listener: a new instance for the call.
void createInstance(ToviCall* call, const int32_t*, void* argument) {
  SndLockHold hold;
  auto* owner = static_cast<SndTemplate*>(argument);
  Programs& state = programs();
  // At the limit the call goes on without a program: with a limit of 2, a third simultaneous call
  // gets no instance.
  if (owner->liveInstances >= owner->instanceLimit) return;
  SndTemplateLayout layout;
  if (!layout.Read(nullptr, 0, owner)) return;
  auto* data = static_cast<uint8_t*>(SND_alloc(owner->instanceSize));
  if (!data) {
    PRINT_print(SND_PRINT, "createInstance - no heap for an instance of %u bytes\n", owner->instanceSize);
    return;
  }
  std::memcpy(data, owner->instanceData.get(), owner->instanceSize);
  auto* instance = new SndInstance;
  instance->owner = owner;
  instance->bank = state.banks[owner];
  instance->call = call;
  instance->data = data;
  instance->size = owner->instanceSize;
  instance->areaStart = layout.areaStart;
  instance->linkOffset = layout.linkOffset;
  // This record is a copy inside the data; destroyNow goes by the fields of SndInstance, not by
  // it.
  SndLinkRecord link{};
  link.owner.Set(owner);
  link.instance = addressWord(data);
  link.call.Set(call);
  std::memcpy(data + layout.linkOffset, &link, sizeof link);
  SndInstance*& head = state.instances[owner];
  instance->nextInTemplate = head;
  if (head) head->previousInTemplate = instance;
  head = instance;
  // New instances go to the front, so one made during a pass lies behind the runner and first runs
  // at the next control frame.
  instance->nextRun = state.runHead;
  if (state.runHead) state.runHead->previousRun = instance;
  state.runHead = instance;
  // Listeners are added last because their callbacks write into the data, which must already hold
  // the template's copy.
  if (layout.postBlock) {
    Tovi::SetNode(nodeAt(*instance, layout.postBlock, 0), postArrived, data + layout.postBlock);
    Tovi::AddPostListener(call, nodeAt(*instance, layout.postBlock, 0));
  }
  for (const uint32_t block : layout.variableOrder) {
    Tovi::SetNode(nodeAt(*instance, block, 8), variableChanged, data + block);
    Tovi::AddObserver(reinterpret_cast<ToviHandle*>(data + block), nodeAt(*instance, block, 8));
  }
  if (layout.closingBlock) {
    Tovi::SetNode(nodeAt(*instance, layout.closingBlock, 0), callClosed, data + layout.closingBlock);
    Tovi::AddReleaseListener(call, nodeAt(*instance, layout.closingBlock, 0));
  }
  for (const auto& [block, values] : layout.eventOrder) {
    Tovi::SetNode(nodeAt(*instance, block, 8), eventArrived, data + block);
    Tovi::AddEventListener(reinterpret_cast<ToviHandle*>(data + block), nodeAt(*instance, block, 8));
  }
  owner->liveInstances = static_cast<uint16_t>(owner->liveInstances + 1);
}

// Runs an instance's program for one frame.
void run(SndInstance& instance) {
  const uint8_t* program = instance.owner->program.get();
  // The count word is skipped and not consulted: checkProgram has made sure that neither a branch
  // nor the last instruction leads outside. The accumulator and the position start at 0 each
  // frame, so what a program wants to keep must be in its instance data.
  const auto* code = program + 4;
  int32_t acc = 0;
  uint32_t pc = 0;
  int budget = kBranchBudget;
  auto word = [&instance](int32_t at) {
    int32_t value;
    std::memcpy(&value, instance.data + at, 4);
    return value;
  };
  auto setWord = [&instance](int32_t at, int32_t value) { std::memcpy(instance.data + at, &value, 4); };
  while (!instance.dying) {
    SndInstruction in;
    std::memcpy(&in, code + pc * kInstructionBytes, sizeof in);
    uint32_t next = pc + 1;
    switch (in.op) {
      case SNDOP_END: return;
      case SNDOP_CALL: {
        // The block bounds what the routine touches at run time. After a bad access the result
        // counts as 0 and the program goes on; the message comes once per instance.
        SndBlock block(instance, static_cast<uint32_t>(in.b));
        acc = SND_routines[in.a](block);
        if (!block.ok()) {
          acc = 0;
          if (!instance.reported)
            PRINT_print(SND_PRINT, "SND_runprograms - routine %d read past its instance at %d\n", in.a, in.b);
          instance.reported = true;
        }
        break;
      }
      case SNDOP_CONST: acc = in.a; break;
      case SNDOP_LOAD: acc = word(in.a); break;
      case SNDOP_STORE: setWord(in.a, acc); break;
      // The sum is formed unsigned so that it wraps: 2147483647 plus 1 gives -2147483648.
      case SNDOP_ADD: acc = static_cast<int32_t>(static_cast<uint32_t>(acc) + static_cast<uint32_t>(in.a)); break;
      case SNDOP_LT: acc = acc < in.a; break;
      case SNDOP_EQ: acc = acc == in.a; break;
      case SNDOP_COPY: setWord(in.b, word(in.a)); break;
      case SNDOP_SET: setWord(in.a, in.b); break;
      default: {
        const bool jump = in.op == SNDOP_JUMP || (in.op == SNDOP_JZ && acc == 0) || (in.op == SNDOP_JNZ && acc != 0);
        // The operand is a byte offset: 36 leads to instruction 3.
        if (jump) next = static_cast<uint32_t>(in.a) / kInstructionBytes;
        break;
      }
    }
    // A jump onto itself counts as backward too. 256 such branches are allowed and the next one
    // ends the frame; forward steps cost nothing, since they run out at the program's end.
    if (next <= pc && --budget < 0) {
      if (!instance.reported)
        PRINT_print(SND_PRINT, "SND_runprograms - a program spent its %d branches of this frame\n", kBranchBudget);
      instance.reported = true;
      return;
    }
    pc = next;
  }
}

void runFrame(void*) {
  Programs& state = programs();
  if (state.deferred) {
    ++state.deferredFrames;
    return;
  }
  SndInstance* instance = state.runHead;
  while (instance) {
    // The next instance is kept in the shared state, not in a local, so that unlinkRun can correct
    // it while a program runs.
    state.runNext = instance->nextRun;
    instance->running = true;
    run(*instance);
    instance->running = false;
    if (instance->dying) destroyNow(instance);
    instance = state.runNext;
  }
  state.runNext = nullptr;
}

}  // namespace

void SND_destroyinstance(SndInstance* instance) {
  // A running program still uses its data, so the instance is just marked; runFrame destroys it
  // once run has returned.
  if (instance->running) {
    instance->dying = true;
    return;
  }
  destroyNow(instance);
}

void SND_programsprepare(SndBank* bank) {
  const uint32_t base = addressWord(bank);
  // This must happen once per loaded image, as a second pass would add the base twice. Both
  // offsets are moved before instanceData is followed, and the call listener comes last, when a
  // call can find its bank.
  forEachTemplate(bank, [&](SndTemplate* owner) {
    owner->program.word += base;
    owner->instanceData.word += base;
    owner->liveInstances = 0;
    owner->firstInstance = 0;
    programs().banks[owner] = bank;
    // The bank's address goes into the first word of each player in the template's data, and every
    // instance copies it from there.
    for (int p = 0; p < owner->playerCount; ++p)
      std::memcpy(owner->instanceData.get() + SND_templateoffset(owner, p), &base, 4);
    Tovi::SetNode(&owner->listener, createInstance, owner);
    Tovi::AddCallListener(&owner->function, &owner->listener);
  });
}

void SND_programsrelease(SndBank* bank) {
  forEachTemplate(bank, [&](SndTemplate* owner) {
    // With the listener gone no new instance can appear while the loop empties the list;
    // destroyNow puts the next one at its head.
    Tovi::RemoveCallListener(&owner->function, &owner->listener);
    while (SndInstance* instance = programs().instances[owner]) destroyNow(instance);
    programs().instances.erase(owner);
    programs().banks.erase(owner);
  });
}

void SND_programsstartrunner() {
  Programs& state = programs();
  if (state.runnerListed) return;
  state.runner = SndControlNode{nullptr, nullptr, runFrame, nullptr};
  // The runner goes to the end of the list, after the control listeners already there.
  SND_addcontrollast(&state.runner);
  state.runnerListed = true;
}

void SND_programsstoprunner() {
  Programs& state = programs();
  if (!state.runnerListed) return;
  SND_removecontrol(&state.runner);
  state.runnerListed = false;
}

// While programs are deferred this just adds one frame to the count.
void SND_runprograms() { runFrame(nullptr); }

void SND_deferprograms() { programs().deferred = true; }

int SND_resumeprograms() {
  Programs& state = programs();
  // The flag is cleared first, or runFrame would count the frames again instead of running them.
  // After 3 deferred frames the programs run three times in a row and the result is 3.
  state.deferred = false;
  const int frames = state.deferredFrames;
  state.deferredFrames = 0;
  for (int frame = 0; frame < frames; ++frame) runFrame(nullptr);
  return frames;
}

int SND_liveinstances() {
  int count = 0;
  for (SndInstance* instance = programs().runHead; instance; instance = instance->nextRun) ++count;
  return count;
}
