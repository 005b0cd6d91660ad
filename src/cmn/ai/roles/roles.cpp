/*
 * Builds and runs chains of nodes, one chain per list, that serve as decision paths. ROLE_Init
 * comes first, then the rows are registered, then ROLE_NewList starts a chain at its root.
 * ROLE_RunList walks a chain, and the handlers it calls use ROLE_FindNode to go deeper or
 * ROLE_MarkNode to end their own node at the next prune, which ROLE_UpdateAll does for the lists
 * in use. All of them share the single static fw, where -1 ends a link.
 */
#include "cmn/ai/roles/roles.h"

#include <algorithm>
#include <vector>

#include "cmn/ai/skaters/skaters.h"
#include "platform/runtime/print.h"

namespace {

struct IndexEntry {
  int32_t id;
  int32_t row;
};

// rows, elements and lists keep their size from ROLE_Init to ROLE_FreeAll, because elements hold
// pointers into rows and callers hold RoleList pointers.
struct Framework {
  std::vector<RoleNodeDef> rows;
  std::vector<IndexEntry> index;
  std::vector<RoleElement> elements;
  std::vector<RoleList> lists;
  int cursor = 0;
  int listCount = 0;
  RoleWorldFlagsFn worldFlagsFn = nullptr;
  RoleExclusionFn exclusionFn = nullptr;
  uint32_t worldFlags = 0;
  bool initialised = false;
};

Framework fw;

RoleElement* element(int index) {
  return index >= 0 && index < static_cast<int>(fw.elements.size()) ? &fw.elements[index] : nullptr;
}

const RoleNodeDef* findRow(int id) {
  auto it = std::lower_bound(fw.index.begin(), fw.index.end(), id,
                             [](const IndexEntry& entry, int key) { return entry.id < key; });
  return it != fw.index.end() && it->id == id ? &fw.rows[it->row] : nullptr;
}

// Releases every element after the given one, which becomes the last.
void releaseAfter(RoleList* list, int from) {
  RoleElement* keep = element(from);
  int next = keep ? keep->next : list->first;
  while (RoleElement* e = element(next)) {
    next = e->next;
    *e = RoleElement{-1, -1, nullptr, false, false, 0, -1, -1};
  }
  if (keep) {
    keep->next = -1;
  } else {
    list->first = -1;
  }
  list->last = from;
  // current may have stood in the released tail; it then falls back to the element kept.
  if (list->current >= 0 && !element(list->current)->inUse) list->current = from;
}

// The next free ring element, searched over one turn of the ring at most.
int takeFreeElement() {
  const int count = static_cast<int>(fw.elements.size());
  for (int tried = 0; tried < count; ++tried) {
    const int at = fw.cursor;
    // The cursor also moves past the element returned, so the next search starts behind it; with
    // 360 elements, 359 is followed by 0.
    fw.cursor = (fw.cursor + 1) % count;
    if (!fw.elements[at].inUse) return at;
  }
  return -1;
}

// A row's flags name what ends its node: one with 0x2 goes once the world flags contain 0x2. Flags
// of 0 never clash, and the callback is asked only when no world flag matched.
bool clashes(RoleList* list, const RoleElement& e) {
  const uint32_t flags = e.row ? e.row->flags : 0;
  if (flags == 0) return false;
  if (flags & fw.worldFlags) return true;
  return fw.exclusionFn && fw.exclusionFn(list, flags, e.id);
}

}  // namespace

bool ROLE_Init(int rows, int elements, int lists, RoleWorldFlagsFn worldFlags, RoleExclusionFn exclusion) {
  if (rows < 1 || elements < 1 || lists < 1) {
    PRINT_print(PRINT_GENERAL, "ROLE_Init - bad counts %d rows, %d elements, %d lists\n", rows, elements, lists);
    return false;
  }
  ROLE_FreeAll();
  fw.rows.assign(rows, RoleNodeDef{});
  fw.index.clear();
  fw.index.reserve(rows);
  fw.elements.assign(elements, RoleElement{-1, -1, nullptr, false, false, 0, -1, -1});
  fw.lists.assign(lists, RoleList{nullptr, false, -1, -1, -1});
  fw.worldFlagsFn = worldFlags;
  fw.exclusionFn = exclusion;
  fw.initialised = true;
  return true;
}

bool ROLE_IsInitialised() { return fw.initialised; }

void ROLE_RegisterAll() {
  const RoleNodeDef* rows = ROLE_StaticRows();
  for (int i = 0; i < ROLE_NODE_ROWS; ++i) ROLE_RegisterNode(rows[i]);
}

bool ROLE_RegisterNode(const RoleNodeDef& row) {
  auto slot = std::find_if(fw.rows.begin(), fw.rows.end(), [](const RoleNodeDef& r) { return r.inUse == 0; });
  if (slot == fw.rows.end() || findRow(row.id)) {
    PRINT_print(PRINT_GENERAL, "ROLE_RegisterNode - node %d refused (table full or id taken)\n", row.id);
    return false;
  }
  *slot = row;
  slot->inUse = 1;
  // The index stores the slot number, and inserting in id order keeps findRow's binary search
  // valid: id 3 goes between 2 and 5.
  const IndexEntry entry{row.id, static_cast<int32_t>(slot - fw.rows.begin())};
  fw.index.insert(std::upper_bound(fw.index.begin(), fw.index.end(), entry,
                                   [](const IndexEntry& a, const IndexEntry& b) { return a.id < b.id; }),
                  entry);
  return true;
}

// A record is detached only if it still names this list, so an older list of the same record is
// skipped.
void ROLE_FreeAll() {
  for (int i = 0; i < static_cast<int>(fw.lists.size()); ++i)
    if (fw.lists[i].context && fw.lists[i].context->roleList == i) fw.lists[i].context->roleList = -1;
  fw = Framework{};
}

RoleList* ROLE_NewList(RoleRecord* context, int rootId) {
  if (fw.listCount >= static_cast<int>(fw.lists.size())) {
    PRINT_print(PRINT_GENERAL, "ROLE_NewList - all %d role lists are in use\n", static_cast<int>(fw.lists.size()));
    return nullptr;
  }
  auto free = std::find_if(fw.lists.begin(), fw.lists.end(), [](const RoleList& l) { return !l.used; });
  RoleList* list = &*free;
  *list = RoleList{context, true, -1, -1, -1};
  ++fw.listCount;
  if (context) context->roleList = ROLE_ListIndex(list);
  // On the empty chain this appends the root and makes it current. The list is returned even if
  // the root is refused; its chain is then empty.
  ROLE_FindNode(list, rootId);
  return list;
}

RoleElement* ROLE_FindNode(RoleList* list, int id, int32_t* enterResult) {
  if (!list) return nullptr;
  if (list->first >= 0) {
    RoleElement* current = element(list->current);
    RoleElement* next = current ? element(current->next) : nullptr;
    // The same choice as before keeps everything below it: in chain 0, 2, 16 with 0 current,
    // asking for 2 leaves 16 in place.
    if (next && next->id == id) return next;
    // Another choice drops the old branch first, so that last equals current and the new element
    // is linked there: asking for 3 instead releases 2 and 16 and gives 0, 3.
    if (list->current >= 0 && list->current != list->last) releaseAfter(list, list->current);
  }
  for (RoleElement* e = element(list->first); e; e = element(e->next))
    if (e->id == id) return e;
  const RoleNodeDef* row = findRow(id);
  if (!row) {
    PRINT_print(PRINT_GENERAL, "ROLE_FindNode - no node %d\n", id);
    return nullptr;
  }
  const int at = takeFreeElement();
  if (at < 0) {
    PRINT_print(PRINT_GENERAL, "ROLE_FindNode - all %d chain elements are in use, node %d refused\n",
                static_cast<int>(fw.elements.size()), id);
    return nullptr;
  }
  RoleElement& e = fw.elements[at];
  e = RoleElement{ROLE_ListIndex(list), id, row, true, false, 0, list->last, -1};
  if (RoleElement* last = element(list->last)) {
    last->next = at;
  } else {
    list->first = at;
  }
  list->last = at;
  if (list->current < 0) list->current = at;
  // The handler runs with the element already linked and current, so it can descend further
  // itself; current then returns to the caller's place. *enterResult stays untouched for a node
  // already in the chain.
  if (row->enter) {
    const int previous = list->current;
    list->current = at;
    const int32_t result = row->enter(list);
    list->current = previous;
    if (enterResult) *enterResult = result;
  }
  return &e;
}

// The element stays linked until ROLE_PruneList, so a handler can mark its own node in the middle
// of a walk.
void ROLE_MarkNode(RoleList* list) {
  if (RoleElement* current = list ? element(list->current) : nullptr) current->endMark = true;
}

bool ROLE_IsInChain(const RoleList* list, int id) {
  if (!list) return false;
  for (const RoleElement* e = element(list->first); e; e = element(e->next))
    if (e->id == id) return true;
  return false;
}

void ROLE_TruncateAfterFirst(RoleList* list) {
  if (list && list->first >= 0) {
    releaseAfter(list, list->first);
    list->current = list->first;
  }
}

void ROLE_UpdateAll() {
  if (!fw.initialised) return;
  // Computed once before the loop, so that every list is judged by the same flags.
  fw.worldFlags = fw.worldFlagsFn ? fw.worldFlagsFn() : 0;
  for (RoleList& list : fw.lists)
    if (list.used) ROLE_PruneList(&list);
}

void ROLE_RunList(RoleList* list) {
  if (!list) return;
  // A handler may add elements after itself: they are reached in this walk.
  for (int at = list->first; RoleElement* e = element(at); at = e->next) {
    if (!e->inUse) break;
    // last is read afresh at each step, so a node appended by this handler can run in the same
    // walk. In 0, 2, 16 with only 0 always-run, 0 and 16 run and 2 waits until it is last again.
    if (e->row && (e->row->always || at == list->last)) {
      list->current = at;
      if (e->row->handler) e->row->handler(list);
      ++e->runCount;
    }
  }
}

// Goes from the root down and stops at the first node that ends, since everything below goes with
// it. If 2 ends in 0, 2, 16, both 16 and 2 are released and 0 is last; if the root ends, the chain
// is empty.
void ROLE_PruneList(RoleList* list) {
  if (!list) return;
  for (int at = list->first; RoleElement* e = element(at); at = e->next) {
    const bool marked = e->endMark;
    e->endMark = false;
    if (!marked && !clashes(list, *e)) continue;
    const int previous = e->previous;
    releaseAfter(list, at);
    fw.elements[at] = RoleElement{-1, -1, nullptr, false, false, 0, -1, -1};
    if (RoleElement* p = element(previous)) {
      p->next = -1;
    } else {
      list->first = -1;
    }
    list->last = previous;
    // releaseAfter may just have moved current onto this element, which is now free.
    if (list->current == at || !element(list->current) || !element(list->current)->inUse) list->current = previous;
    return;
  }
}

uint32_t ROLE_CurrentWorldFlags() { return fw.worldFlags; }

float AI_Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

RoleList* ROLE_GetList(int index) {
  return index >= 0 && index < static_cast<int>(fw.lists.size()) ? &fw.lists[index] : nullptr;
}

int ROLE_ListIndex(const RoleList* list) {
  if (!list || fw.lists.empty() || list < fw.lists.data() || list >= fw.lists.data() + fw.lists.size()) return -1;
  return static_cast<int>(list - fw.lists.data());
}

RoleElement* ROLE_GetElement(int index) { return element(index); }

const RoleNodeDef* ROLE_GetRow(int id) { return findRow(id); }

// A chain longer than capacity is cut: five nodes with room for three return 3.
int ROLE_ChainIds(const RoleList* list, int32_t* ids, int capacity) {
  int count = 0;
  for (const RoleElement* e = list ? element(list->first) : nullptr; e && count < capacity; e = element(e->next))
    ids[count++] = e->id;
  return count;
}

int ROLE_ElementsInUse() {
  return static_cast<int>(std::count_if(fw.elements.begin(), fw.elements.end(), [](const RoleElement& e) { return e.inUse; }));
}
