/*
 * Runs the loaded packages: opens and closes them, updates them in bounded time steps, delivers
 * their messages and draws them. Package updates and responses put messages in a queue; delivering
 * one runs the matching response commands, which may queue more messages or package operations.
 * Operations wait in their own queue until delivery is done, so packages are not opened or closed
 * by commands in the middle of a delivery. The loaded list stays sorted by priority and sets the
 * order of updating and drawing. Update and Render share walkNext and updating with ClosePackage,
 * so a package can be closed while the list is being walked.
 */
#include "lib/cmn/feng/fengine.h"

#include <cstring>
#include <vector>

#include "geomlib/math/matrix_helpers.h"
#include "lib/cmn/feng/fe_package_reader.h"
#include "lib/cmn/feng/fe_pool.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

namespace {

// SaveFocus wraps focusNext at this count, so focusRing needs at least this many entries.
constexpr uint32_t kFocusRing = 32;
constexpr uint32_t kNameStack = 16;

// Compares addresses only and never reads through object, so the pointer need not belong to this
// package. The visitor returns false on a match because a further visit would overwrite found.
bool objectIn(const FEPackage* package, const FEObject* object) {
  if (!object) return false;
  bool found = false;
  FEVisitObjects(package->objects, [&](FEObject* at) {
    found = at == object;
    return !found;
  });
  return found;
}

// For floats above zero, the bits read as an unsigned integer sort in the same order as the
// values, which SortDrawList depends on.
uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// The command after a failed test: past the matching else or end.
uint32_t skipBlock(const FEMessageResponse& response, uint32_t index) {
  // Depth counts open tests. A nested 768 or 769 raises it to 2, so the 1280 inside that nested
  // test is passed over and only its 1281 brings the depth back to 1.
  int depth = 1;
  uint32_t j = index + 1;
  for (; j < response.count; ++j) {
    const uint32_t code = response.commands[j].code;
    if (code == 768 || code == 769) ++depth;
    else if (code == 1280 && depth == 1) depth = 0;
    else if (code == 1281) --depth;
    if (depth == 0) break;
  }
  // This is the index of the else or end itself; the caller's loop increment steps over it. For
  // codes 768, 0, 1280, 0, 1281 a failed test at 0 returns 2 and execution goes on at 3. Without
  // an end the result is count, which finishes the response.
  return j;
}

}  // namespace

FEngine::FEngine() { typeLib.Build(); }

FEngine::~FEngine() { Shutdown(); }

FEPackage* FEngine::LoadPackage(const void* image, size_t size, bool asLibrary) {
  return FEPackageReader::Load(image, size, host, this, keepObjectNames, keepScriptNames, asLibrary);
}

FEPackage* FEngine::FindDormant(const char* name) const {
  if (!name || std::strlen(name) > 255) return nullptr;
  return static_cast<FEPackage*>(dormant.FindByName(name));
}

FEPackage* FEngine::FindLoaded(const char* name) const { return static_cast<FEPackage*>(loaded.FindByName(name)); }

FEPackage* FEngine::FindLibrary(uint32_t identity) const {
  for (FEPackage* p = FEFirst<FEPackage>(libraries); p; p = FENext(p))
    if (p->identity == identity) return p;
  return nullptr;
}

FEObject* FEngine::FindObject(uint32_t nameHash, const char* packageName) const {
  if (packageName) {
    const FEPackage* package = FindLoaded(packageName);
    return package ? package->FindObjectByHash(nameHash) : nullptr;
  }
  // Without a package name the first match in list order wins, so packages of lower priority are
  // searched first.
  for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = FENext(p))
    if (FEObject* object = p->FindObjectByHash(nameHash)) return object;
  return nullptr;
}

FEPackage* FEngine::OpenPackage(const char* name, uint8_t priority, uint32_t mask) {
  if (!name) return nullptr;
  // A dormant package is reused before the host is asked to load anything. The name is tried as
  // given, then as the part after the last slash or backslash: "ui/menu.x" also finds "menu.x".
  FEPackage* package = FindDormant(name);
  if (!package) {
    const char* file = name;
    for (const char* at = name; *at; ++at)
      if (*at == '/' || *at == '\\') file = at + 1;
    if (file != name) package = FindDormant(file);
  }
  if (package) {
    package->flags |= FEPKG_KEEP;
    package->ResetObjects();
    dormant.Remove(package);
  } else {
    if (!host) return nullptr;
    uint32_t size = 0;
    bool freeImage = false;
    void* image = host->LoadPackageData(name, &size, &freeImage);
    if (!image) {
      PRINT_print(PRINT_FILE, "FEngine::OpenPackage - \"%s\" not found\n", name);
      return nullptr;
    }
    package = LoadPackage(image, size, false);
    // The host decides through freeImage who owns the buffer. It is released here whether or not
    // the load succeeded.
    if (freeImage) FEngFree(image);
    if (!package) return nullptr;
  }
  package->priority = priority;
  package->controllerMask = mask;
  package->flags = static_cast<uint8_t>((package->flags & ~FEPKG_RUNNING) | (running ? FEPKG_RUNNING : 0));
  // The host is told before the package joins the loaded list, so a search of that list from the
  // callback does not see it yet.
  if (host) host->OnPackageLoaded(package);
  // Searches back from the tail, so a package goes behind those of equal priority: with 1, 2, 2, 5
  // loaded, a new 2 lands just before the 5. When every loaded package has a higher priority,
  // after ends as null.
  FEPackage* after = FEFirst<FEPackage>(loaded) ? static_cast<FEPackage*>(loaded.tail) : nullptr;
  while (after && package->priority < after->priority) after = static_cast<FEPackage*>(after->prev);
  loaded.InsertAfter(after, package);
  return package;
}

bool FEngine::ClosePackage(FEPackage* package) {
  if (!package || !loaded.Contains(package)) return false;
  const bool mayDelete = host ? host->OnPackageUnloading(package) : true;
  // A walk in Update or Render has already stored its next package. If that is the one being
  // closed, the walk must move on to the one behind it, and this has to happen before Remove cuts
  // the links.
  if (walkNext == package) walkNext = FENext(package);
  loaded.Remove(package);
  // Queued operations hold a plain pointer to their issuer, so they have to go before the package
  // does.
  for (FEPackageOp* op = FEFirst<FEPackageOp>(packageOps); op;) {
    FEPackageOp* next = FENext(op);
    if (op->issuer == package) {
      packageOps.Remove(op);
      delete op;
    }
    op = next;
  }
  PurgeMessages(package);
  // Children move up to the closed package's own parent, so no parent pointer is left aimed at it.
  for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = FENext(p))
    if (p->parent == package) p->parent = package->parent;
  package->parent = nullptr;
  // A kept package goes to the dormant list with its resources and library references intact,
  // ready for OpenPackage. The host's answer in mayDelete has no effect on this path.
  if (package->flags & FEPKG_KEEP) {
    dormant.Append(package);
    return true;
  }
  ReleaseLibraryRefs(package);
  if (host) host->ReleaseResources(package, package->requestCount, package->requests);
  if (mayDelete) {
    // Its own Update or drawing is still on the call stack, so deletion is left to FinishWalkStep.
    if (package == updating) closedWhileUpdating = true;
    else delete package;
  }
  return true;
}

void FEngine::ReleaseLibraryRefs(FEPackage* package) {
  for (FEListNode* ref = package->libraryRefs.head; ref; ref = ref->next) {
    FEPackage* library = FindLibrary(ref->nameHash);
    if (!library) continue;
    // For a library, priority serves as the number of users. With two users the first release
    // takes it from 2 to 1, and the second goes on to remove the library.
    if (library->priority > 1) {
      --library->priority;
      continue;
    }
    library->priority = 0;
    // The host may hold on to an unused library; it then stays in the list with a count of 0.
    if (host && !host->CanReleaseLibrary(library)) continue;
    // Taken out of the list before the recursion, so that a reference leading back to this library
    // no longer finds it.
    libraries.Remove(library);
    const bool mayDelete = host ? host->OnPackageUnloading(library) : true;
    ReleaseLibraryRefs(library);
    if (host) host->ReleaseResources(library, library->requestCount, library->requests);
    if (mayDelete) delete library;
  }
  package->libraryRefs.DeleteAll();
}

// Drops messages that name the package as well as those whose target or sender is among its
// objects. It searches the package's object tree, so it must run while the package still exists.
void FEngine::PurgeMessages(const FEPackage* package) {
  for (FEMessage* m = FEFirst<FEMessage>(messages); m;) {
    FEMessage* next = FENext(m);
    if (m->package == package || objectIn(package, m->target.object) || objectIn(package, m->sender)) {
      messages.Remove(m);
      delete m;
    }
    m = next;
  }
}

void FEngine::Queue(uint32_t id, FEObject* sender, FEPackage* package, FEMessageTarget target, uint32_t mask) {
  auto* message = new FEMessage;
  message->sender = sender;
  message->target = target;
  message->package = package;
  message->messageId = id;
  message->mask = mask;
  messages.Append(message);
  if (tracing && host) host->TraceMessageQueued(id, sender, package, target, mask);
}

void FEngine::SendMessage(uint32_t id, FEObject* sender, FEPackage* package, int32_t target, uint32_t mask) {
  Queue(id, sender, package, FEMessageTarget{target, nullptr}, mask);
}

void FEngine::SendMessageTo(uint32_t id, FEObject* sender, FEPackage* package, FEObject* target, uint32_t mask) {
  // The code is 0 here, so a null target makes Deliver treat the message as one for every loaded
  // package.
  Queue(id, sender, package, FEMessageTarget{0, target}, mask);
}

void FEngine::Update(int32_t elapsed) {
  if (tracing && host) host->TraceFrameBegin();
  auto updateAll = [&](int32_t step, bool all) {
    for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = walkNext) {
      // Kept in a member and not a local, so that ClosePackage can correct it if p->Update closes
      // the next package.
      walkNext = FENext(p);
      if (!all && (p->flags & (FEPKG_ASLEEP | FEPKG_FROZEN))) continue;
      updating = p;
      p->Update(this, step);
      FinishWalkStep(p);
    }
    walkNext = nullptr;
  };
  // While the engine is stopped, packages get the whole elapsed time in one step, sleeping and
  // frozen ones included. Messages and package operations stay queued.
  if (!running) {
    updateAll(elapsed, true);
    if (tracing && host) host->TraceFrameEnd();
    return;
  }
  // Long frames are cut up: 2.5 times FENGINE_MAX_STEP gives two full steps and a half one, each
  // with its own message delivery. An elapsed time of zero or less does nothing.
  for (int32_t remaining = elapsed; remaining > 0;) {
    const int32_t step = remaining < FENGINE_MAX_STEP ? remaining : FENGINE_MAX_STEP;
    // Zero for the first step after a Render, all ones for further steps before the next one,
    // since rendered is cleared below.
    changeMask = rendered ? 0 : 0xFFFFFFFF;
    updateAll(step, false);
    if (messages.count) DispatchMessages();
    if (packageOps.count) ProcessPackageOps();
    // Package operations can queue messages such as FEMSG_CONTROLLERS_CHANGED, and this second
    // round delivers them within the same step. Operations queued during it wait for the next
    // step.
    if (messages.count) DispatchMessages();
    rendered = false;
    remaining -= step;
  }
  if (tracing && host) host->TraceFrameEnd();
}

void FEngine::FinishWalkStep(FEPackage* package) {
  // Cleared before the deletion, so updating never points at a freed package.
  updating = nullptr;
  if (closedWhileUpdating) {
    closedWhileUpdating = false;
    delete package;
  }
}

FEngine& FEngine::Get() {
  static FEngine engine;
  return engine;
}

void FEngine::DispatchMessages() {
  // Runs until the queue is empty, so messages queued by a response are delivered in the same
  // call. The message is popped first, which keeps PurgeMessages from freeing the one in delivery.
  while (auto* message = static_cast<FEMessage*>(messages.PopHead())) {
    if (tracing && host)
      host->TraceMessageDispatched(message->messageId, message->target, message->sender, message->package,
                                   message->mask);
    Deliver(message);
    delete message;
  }
}

void FEngine::Deliver(FEMessage* message) {
  const uint32_t id = message->messageId;
  const uint32_t mask = message->mask;
  FEPackage* package = message->package;
  // An object target takes precedence over the code.
  if (message->target.object) {
    DeliverToObject(message->target.object, package, id, mask);
    return;
  }
  switch (message->target.code) {
    case 0:
      for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = FENext(p)) DeliverToPackage(p, id, mask);
      break;
    case -1:
      if (host) host->OnGameMessage(id, message->sender, mask, package);
      break;
    // Unlike code 0, this runs only the packages' own responses and leaves out their registered
    // target objects. Codes -3 and -4 differ in the same way for the single package of the
    // message.
    case -2:
      for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = FENext(p))
        RunResponses(FEFindResponse(p->responses, id), nullptr, p, mask);
      break;
    case -3:
      if (package) RunResponses(FEFindResponse(package->responses, id), nullptr, package, mask);
      break;
    case -4:
      // The package may have been closed since the message was queued, hence the check against the
      // loaded list.
      if (package && loaded.Contains(package)) DeliverToPackage(package, id, mask);
      break;
    case -5:
      if (host) host->OnGameNotify(id, message->sender, mask, package);
      break;
    case -6:
      if (id == FEMSG_ENABLE_INPUT) inputEnabled = true;
      else if (id == FEMSG_DISABLE_INPUT) inputEnabled = false;
      break;
    default: break;
  }
}

void FEngine::DeliverToPackage(FEPackage* package, uint32_t id, uint32_t mask) {
  // The package's own response runs before those of the objects registered for this message.
  RunResponses(FEFindResponse(package->responses, id), nullptr, package, mask);
  if (const FEMsgTargetList* list = package->FindTargets(id))
    for (uint32_t i = 0; i < list->count; ++i)
      if (list->objects[i]) DeliverToObject(list->objects[i], package, id, mask);
}

void FEngine::DeliverToObject(FEObject* object, FEPackage* package, uint32_t id, uint32_t mask) {
  RunResponses(FEFindResponse(object->responses, id), object, package, mask);
}

// The operation is a set of bits: 1 closes the issuer, 2 opens the named package, 4 passes
// controllers to the parent and 8 to a child. 3 therefore replaces the issuer.
void FEngine::QueuePackageOp(uint32_t operation, const char* name, uint32_t mask, FEPackage* issuer) {
  auto* op = new FEPackageOp;
  op->SetName(name);
  op->operation = operation;
  op->mask = mask;
  op->issuer = issuer;
  packageOps.Append(op);
}

void FEngine::SaveFocus(uint32_t packageHash, uint32_t objectId) {
  for (auto& entry : focusRing) {
    // A package's live entry is updated in place. An entry whose objectId is 0 does not count as
    // live, so a new slot is taken and the oldest slot is overwritten once the ring is full.
    if (entry.packageHash == packageHash && entry.objectId) {
      entry.objectId = objectId;
      return;
    }
  }
  focusRing[focusNext] = {packageHash, objectId};
  focusNext = (focusNext + 1) % kFocusRing;
}

void FEngine::RunResponses(const FEMessageResponse* response, FEObject* object, FEPackage* package, uint32_t mask) {
  if (!response || !package) return;
  package->flags &= static_cast<uint8_t>(~FEPKG_ASLEEP);
  // Id 0 clears the focus, while an unknown id leaves it as it was.
  auto focus = [&](uint32_t objectId) {
    if (objectId == 0) package->focused = nullptr;
    else if (FEObject* target = package->FindObjectById(objectId)) package->focused = target;
  };
  auto replace = [&](const char* name) {
    QueuePackageOp(3, name, package->controllerMask, package);
    package->controllerMask = 0;
  };
  // Read once before the loop, so a script started by command 0 does not change the outcome of
  // later tests in the same response.
  const uint32_t currentId = object && object->current ? object->current->id : FENAME_NONE;
  for (uint32_t i = 0; i < response->count; ++i) {
    const FECommand& command = response->commands[i];
    const bool needsObject = command.code == 0 || command.code == 768 || command.code == 769;
    if (needsObject && !object) {
      PRINT_print(PRINT_GENERAL, "FEngine::RunResponses - command %u of \"%s\"'s own response 0x%08X skipped: it needs an object\n",
                  command.code, package->name ? package->name : "", response->messageId);
      continue;
    }
    switch (command.code) {
      case 0: object->SetScript(command.param, true); break;
      case 1:
        if (command.target == -1 || command.target == -4) {
          SendMessage(command.param, object, package, command.target, mask);
        } else {
          SendMessageTo(command.param, object, package, package->FindObjectById(static_cast<uint32_t>(command.target)),
                        mask);
        }
        break;
      case 2: SendMessage(command.param, object, package, -1, mask); break;
      case 3: SendMessage(command.param, object, package, -5, mask); break;
      case 256: focus(command.param); break;
      case 257: inputEnabled = command.param == 1; break;
      case 258: SaveFocus(package->nameHash, package->focused ? package->focused->id : 0); break;
      case 259: {
        uint32_t saved = 0;
        for (const auto& entry : focusRing)
          if (entry.packageHash == package->nameHash) saved = entry.objectId;
        // A saved id of 0, or one whose object is not found, falls back to the command's own
        // parameter.
        if (saved && package->FindObjectById(saved)) focus(saved);
        else focus(command.param);
        break;
      }
      case 261: QueuePackageOp(8, nullptr, mask & package->controllerMask, package); break;
      case 262: QueuePackageOp(8, nullptr, 255 & package->controllerMask, package); break;
      case 263: QueuePackageOp(4, nullptr, mask & package->controllerMask, package); break;
      case 264: QueuePackageOp(4, nullptr, package->controllerMask & 255, package); break;
      case 512: replace(command.text); break;
      case 513:
        QueuePackageOp(2, command.text, package->controllerMask, package);
        package->controllerMask = 0;
        break;
      case 514:
        // Opens one package for each of the eight controllers in the message mask: a mask of 5
        // queues two opens, with masks 1 and 4.
        for (uint32_t bit = 0; bit < 8; ++bit) {
          if (!(mask >> bit & 1u)) continue;
          QueuePackageOp(2, command.text, 1u << bit, package);
          package->controllerMask &= ~(1u << bit);
        }
        break;
      case 515:
        QueuePackageOp(1, nullptr, package->controllerMask, package);
        package->controllerMask = 0;
        break;
      case 516: QueuePackageOp(2, command.text, 0, package); break;
      case 704:
        // Further names are ignored once the stack is full. Command 705 takes the latest name off
        // and replaces the current package with it.
        if (nameStackCount < kNameStack && package->name) {
          std::strncpy(nameStack[nameStackCount], package->name, sizeof(nameStack[0]) - 1);
          nameStack[nameStackCount][sizeof(nameStack[0]) - 1] = '\0';
          ++nameStackCount;
        }
        break;
      case 705:
        if (nameStackCount) replace(nameStack[--nameStackCount]);
        break;
      case 706: nameStackCount = 0; break;
      case 768:
        if (currentId != command.param) i = skipBlock(*response, i);
        break;
      case 769:
        if (currentId == command.param) i = skipBlock(*response, i);
        break;
      // An else is reached only after the branch before it has run, so this jumps to the matching
      // end.
      case 1280: i = skipBlock(*response, i); break;
      default: break;
    }
  }
}

void FEngine::ProcessPackageOps() {
  // The operation leaves the queue before it is carried out; otherwise ClosePackage would delete
  // it along with the issuer's other operations.
  while (auto* op = static_cast<FEPackageOp*>(packageOps.PopHead())) {
    FEPackage* issuer = op->issuer;
    // Opening uses n + 1. With an issuer of priority 3, a plain open gives 4; a replacement lowers
    // n to 2 on closing and gives 3 again. Without an issuer the result is 0.
    int64_t n = issuer ? int64_t{issuer->priority} : -1;
    const bool replacing = (op->operation & 3) == 3;
    FEPackage* formerParent = nullptr;
    std::vector<FEPackage*> children;
    if ((op->operation & 1) && n >= 0) {
      // Parent and children are noted now because ClosePackage clears the one link and moves the
      // others up to the grandparent.
      formerParent = issuer->parent;
      if (replacing) {
        for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = FENext(p))
          if (p->parent == issuer) children.push_back(p);
      }
      if (issuer->parent) issuer->parent->controllerMask |= op->mask;
      ClosePackage(issuer);
      issuer = nullptr;
      --n;
    }
    if (op->operation & 2) {
      if (FEPackage* opened = OpenPackage(op->name, static_cast<uint8_t>(n + 1), op->mask)) {
        if (replacing && !issuer) {
          opened->parent = formerParent;
          // OpenPackage calls the host, which may have closed a child in the meantime, so each
          // pointer is checked against the loaded list before use.
          for (FEPackage* child : children)
            if (loaded.Contains(child)) child->parent = opened;
        } else if (n >= 0 && issuer) {
          // A package opened on top of its issuer becomes its child and takes over the controllers
          // in the mask.
          opened->parent = issuer;
          issuer->controllerMask &= ~op->mask;
        }
      }
    }
    if ((op->operation & 4) && issuer && issuer->parent) {
      // Only controllers the issuer really holds are moved: a mask of 3 against a held 2 moves
      // just 2. The message still carries the full mask.
      const uint32_t bits = op->mask & issuer->controllerMask;
      issuer->controllerMask &= ~bits;
      issuer->parent->controllerMask |= bits;
      SendMessage(FEMSG_CONTROLLERS_CHANGED, nullptr, issuer->parent, -4, op->mask);
    }
    if ((op->operation & 8) && issuer) {
      // The first child in list order takes the controllers, and the break leaves the others
      // unchanged.
      for (FEPackage* child = FEFirst<FEPackage>(loaded); child; child = FENext(child)) {
        if (child->parent != issuer) continue;
        const uint32_t bits = op->mask & issuer->controllerMask;
        child->controllerMask |= bits;
        issuer->controllerMask &= ~bits;
        SendMessage(FEMSG_CONTROLLERS_CHANGED, nullptr, child, -4, op->mask);
        break;
      }
    }
    delete op;
  }
}

void FEngine::Render() {
  for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = walkNext) {
    walkNext = FENext(p);
    if (p->flags & FEPKG_ASLEEP) continue;
    updating = p;
    if (host) host->BeginPackageDraw(p);
    uint16_t counter = 0;
    drawCount = 0;
    Matrix4 identity;
    MATRIX4_SetIdentity(identity);
    // Each package starts again at transform id 0 with the identity matrix, and its list is sorted
    // and drawn by itself. Depth therefore never mixes objects of different packages.
    WalkObjects(p, p->objects, identity, 0, &counter);
    if (drawCount) {
      SortDrawList();
      if (host) host->DrawObjects(drawList, drawCount);
    }
    if (host) host->EndPackageDraw(p);
    FinishWalkStep(p);
  }
  walkNext = nullptr;
  // Tells the next Update step that a frame has been drawn; it stays false while the engine is
  // stopped.
  rendered = running;
}

void FEngine::WalkObjects(FEPackage* package, const FEList& objects, const Matrix4& matrix, uint16_t transformId,
                          uint16_t* counter) {
  for (FEObject* object = FEFirst<FEObject>(objects); object; object = FENext(object)) {
    if (object->propsSize < FEPROPERTY_BASE_WORDS * 4) continue;
    // A fully transparent group is skipped together with its children, because the walk does not
    // go down into it.
    if (object->Color().a == 0) continue;
    const float* pivot = object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_PIVOT]);
    const float* position = object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_POSITION]);
    auto* group = object->kind == FE_GROUP ? dynamic_cast<FEGroup*>(object) : nullptr;
    if (group) {
      const float* rotation = object->Floats(FEPROPERTY_OFFSETS[FEPROPERTY_ROTATION]);
      Matrix4 local;
      if (rotation[3] == 1.0f && pivot[0] == 0.0f && pivot[1] == 0.0f && pivot[2] == 0.0f) {
        MATRIX4_SetIdentity(local);
      } else {
        MATRIX4_FromQuaternion(Vector4{rotation[0], rotation[1], rotation[2], rotation[3]}, local);
      }
      Vector3 turned{0.0f, 0.0f, 0.0f};
      // Must run before the translation is written, since turned has to be the pivot under
      // rotation alone. The translation then keeps the pivot fixed: pivot (10, 0, 0) turned to (0,
      // 10, 0) adds (10, -10, 0) to the position.
      MATRIX4_TransformPoint(turned, local, Vector3{pivot[0], pivot[1], pivot[2]});
      local(3, 0) = position[0] + pivot[0] - turned.x;
      local(3, 1) = position[1] + pivot[1] - turned.y;
      local(3, 2) = position[2] + pivot[2] - turned.z;
      Matrix4 world;
      // Row vectors: a child's point goes through its own matrix, then its parent's.
      MATRIX4_Multiply(world, matrix, local);
      // Ids follow walk order: a group A holding B, followed by a group C, gives 1, 2 and 3. Each
      // object stores the id of the group around it, so A and C hold 0 and B holds 1.
      ++*counter;
      object->transformId = transformId;
      if (host) host->UpdateTransform(*counter, object);
      WalkObjects(package, group->children, world, *counter, counter);
      continue;
    }
    object->transformId = transformId;
    const float x = position[0] + pivot[0], y = position[1] + pivot[1], z = position[2] + pivot[2];
    // Only the third column is needed, as depth is the z of the transformed point. Written as a
    // negated test, the next line also drops a NaN.
    const float depth = x * matrix(0, 2) + y * matrix(1, 2) + z * matrix(2, 2) + matrix(3, 2);
    if (!(depth > 0.0f)) continue;
    if (drawCount == FENGINE_DRAW_LIST) {
      if (!drawListClampReported) {
        PRINT_print(PRINT_GRAPHICS, "FEngine::Render - package \"%s\" draws more than %u objects; the rest are left out\n",
                    package->name ? package->name : "", FENGINE_DRAW_LIST);
        drawListClampReported = true;
      }
      // The walk goes on although the list is full, so later groups still get their ids and their
      // UpdateTransform call.
      continue;
    }
    drawList[drawCount++] = {object, depth};
  }
}

// Radix sort by ascending depth, one byte at a time from the lowest. It needs at least one entry,
// because from[0] is read, and depths above zero; Render and WalkObjects see to both.
void FEngine::SortDrawList() {
  // One pass counts all four bytes; a byte that every depth shares orders
  // nothing, so its pass is left out.
  uint32_t counts[4][256] = {};
  for (uint32_t i = 0; i < drawCount; ++i) {
    const uint32_t key = floatBits(drawList[i].depth);
    for (int b = 0; b < 4; ++b) ++counts[b][key >> (8 * b) & 0xFF];
  }
  FEDrawEntry* from = drawList;
  FEDrawEntry* to = sortBuffer;
  for (int b = 0; b < 4; ++b) {
    const int shift = 8 * b;
    if (counts[b][floatBits(from[0].depth) >> shift & 0xFF] == drawCount) continue;
    uint32_t start = 0;
    // Turns counts into start positions: 3, 0, 2 become 0, 3, 3.
    for (uint32_t& count : counts[b]) {
      const uint32_t n = count;
      count = start;
      start += n;
    }
    // Entries are placed in their present order, so equal depths keep walk order and the ordering
    // by lower bytes survives each pass.
    for (uint32_t i = 0; i < drawCount; ++i) to[counts[b][floatBits(from[i].depth) >> shift & 0xFF]++] = from[i];
    FEDrawEntry* swap = from;
    from = to;
    to = swap;
  }
  // After an odd number of passes the result lies in sortBuffer and has to be copied back.
  if (from != drawList) std::memcpy(drawList, from, sizeof(FEDrawEntry) * drawCount);
}

void FEngine::SetRunning(bool on) {
  running = on;
  // Packages outside the loaded list are not touched; OpenPackage sets their flag when they come
  // back.
  for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = FENext(p))
    p->flags = static_cast<uint8_t>((p->flags & ~FEPKG_RUNNING) | (on ? FEPKG_RUNNING : 0));
}

void FEngine::ResetAll() {
  for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = FENext(p)) p->ResetObjects();
}

// Removes the package for good, even one flagged FEPKG_KEEP. It does not adjust walkNext or queued
// operations, which ReleasePackages clears beforehand.
void FEngine::DestroyPackage(FEList& list, FEPackage* package) {
  list.Remove(package);
  const bool mayDelete = host ? host->OnPackageUnloading(package) : true;
  PurgeMessages(package);
  ReleaseLibraryRefs(package);
  if (host) host->ReleaseResources(package, package->requestCount, package->requests);
  if (mayDelete) delete package;
}

void FEngine::ReleasePackages() {
  packageOps.DeleteAll();
  walkNext = nullptr;
  // Users first: a library still referenced goes when its last user does.
  for (FEList* list : {&loaded, &dormant, &libraries})
    while (FEPackage* package = FEFirst<FEPackage>(*list)) DestroyPackage(*list, package);
}

void FEngReleasePackages() { FEngine::Get().ReleasePackages(); }

// Frees everything without calling the host, unlike ReleasePackages. The type library stays empty
// afterwards, as Build runs in the constructor and is not repeated here.
void FEngine::Shutdown() {
  loaded.DeleteAll();
  dormant.DeleteAll();
  libraries.DeleteAll();
  messages.DeleteAll();
  packageOps.DeleteAll();
  typeLib.Clear();
  padCount = 0;
  nameStackCount = 0;
  focusNext = 0;
  std::memset(focusRing, 0, sizeof(focusRing));
}
