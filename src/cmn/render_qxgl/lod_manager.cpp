/*
 * Decides for each registered entry whether it is drawn, at which level of detail and in what
 * order. Update is the per-frame step: depending on the manager's rule it either measures the
 * entries' projected size and depth or only tests their visibility, then raises the level from 0
 * where size or equipment asks for it, and for player rules sorts by depth. Results are written
 * into the entries themselves, which the manager only points to. Sizes are squared screen extents,
 * so thresholds are squared as well before the two are compared.
 */
#include "cmn/render_qxgl/lod_manager.h"

#include <algorithm>
#include <cmath>

#include "cmn/render_qxgl/player_objects.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kLiveMode = 1;

// Plane k of the clip volume (x, y within ±w, z within 0..w) in world space.
Vector4 ClipPlane(const Matrix4& m, int k) {
  Vector4 plane;
  float* out = &plane.x;
  for (int r = 0; r < 4; ++r) {
    // Points are row vectors here, so each clip coordinate comes from a matrix column. The dot
    // product of plane 0 with (x, y, z, 1) is clip w + x, which is zero or more inside; the other
    // planes keep the same sign.
    const float w = m(r, 3);
    switch (k) {
      case 0: out[r] = w + m(r, 0); break;
      case 1: out[r] = w - m(r, 0); break;
      case 2: out[r] = w + m(r, 1); break;
      case 3: out[r] = w - m(r, 1); break;
      case 4: out[r] = m(r, 2); break;
      default: out[r] = w - m(r, 2); break;
    }
  }
  return plane;
}

Vector4 Project(const Matrix4& m, const Vector3& p) {
  const Vector4 point = {p.x, p.y, p.z, 1.0f};
  Vector4 out;
  out.SetTransformed(point, m);
  // With w at 0 the point is left undivided, which avoids infinities in the size and depth taken
  // from it.
  if (out.w != 0.0f) {
    out.x /= out.w;
    out.y /= out.w;
    out.z /= out.w;
  }
  return out;
}

void SetInactive(LodEntry& e) {
  e.lod = LOD_INACTIVE;
  // Below the 0 of a culled entry, so sorting by descending size puts visible entries first, then
  // culled, then inactive.
  e.size = -1.0f;
  e.depth = LOD_DEPTH_INACTIVE;
}

void SetCulled(LodEntry& e) {
  e.lod = LOD_CULLED;
  e.size = 0.0f;
  e.depth = LOD_DEPTH_CULLED;
}

bool SizeBefore(const LodEntry& a, const LodEntry& b) { return a.size < b.size; }
bool SizeAfter(const LodEntry& a, const LodEntry& b) { return a.size > b.size; }
bool DepthAfter(const LodEntry& a, const LodEntry& b) { return a.depth > b.depth; }

// Insertion sort: stable, and sound for kind 0's rule, which is not a strict
// weak ordering (near-equal depths do not chain), where a library sort may
// run past the array.
void InsertionSort(LodEntry** entries, int count, bool (*before)(const LodEntry&, const LodEntry&)) {
  for (int i = 1; i < count; ++i) {
    LodEntry* moving = entries[i];
    int j = i - 1;
    while (j >= 0 && before(*moving, *entries[j])) {
      entries[j + 1] = entries[j];
      --j;
    }
    entries[j + 1] = moving;
  }
}

// True when any of the low four equipment bits is set or no stick is held. An entry without render
// data counts as fully equipped, so only its size decides.
bool HasGloveOffOrNoStick(const PlayerRenderEntry* entry) {
  return entry && ((entry->equipment & 0xF) != 0 || !entry->HoldsStick());
}

bool HelmetOff(const PlayerRenderEntry* entry) { return entry && (entry->helmet & 3) == 0; }

}  // namespace

// Rejects a sphere only when it lies wholly behind a single plane, so one near a corner of the
// volume may pass although it is outside. Touching counts as visible: at radius 5 a distance of -5
// passes and -5.1 fails.
bool LodView::SphereVisible(const Vector3& centre, float radius) const {
  for (int k = 0; k < 6; ++k) {
    const Vector4 plane = ClipPlane(worldToClip, k);
    // The planes aren't normalised, and without this division the distance could not be compared
    // with a radius in world units. A plane with no normal is skipped, as it can't be divided by.
    const float length = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    if (length == 0.0f) continue;
    const float distance = (plane.x * centre.x + plane.y * centre.y + plane.z * centre.z + plane.w) / length;
    if (distance < -radius) return false;
  }
  return true;
}

// Depths within the tie distance count as equal and the higher instance goes first, so tiny depth
// changes don't swap two entries standing level.
bool LOD_DepthBefore(const LodEntry& a, const LodEntry& b) {
  if (std::fabs(a.depth - b.depth) <= LOD_DEPTH_TIE) return a.GetInstance() > b.GetInstance();
  return a.depth < b.depth;
}

// Runs from 1 at detail 255 to 2 at detail 0; detail 204 gives 1.2. It multiplies squared
// thresholds, so a factor of 2 asks for about 1.41 times the extent on screen.
float LOD_DetailFactor(int detail) { return static_cast<float>(255 - detail) / 255.0f + 1.0f; }

// The bounds are exclusive: 204 still gives 2 and 205 gives 4, while 61 gives 0 and 62 gives 1.
// Level 3 is never returned.
int LOD_DetailLevel(int detail) {
  if (detail > 204) return 4;
  if (detail > 102) return 2;
  if (detail > 61) return 1;
  return 0;
}

int LOD_PlayerDetail(int gameMode, bool outsidePlay, int onPlayDetail, int offPlayDetail) {
  return (gameMode == kLiveMode && !outsidePlay) ? onPlayDetail : offPlayDetail;
}

// Squared to match LodEntry's size as Measure computes it: a tuner of 0.2 becomes 0.04.
LodThresholds LOD_ThresholdsFromTuners(float onPlay0to1, float offPlay0to1, float offPlay1to2) {
  return {onPlay0to1 * onPlay0to1, offPlay0to1 * offPlay0to1, offPlay1to2 * offPlay1to2};
}

// The clamp also protects Partition, whose local array holds kMaxEntries pointers.
LodManager::LodManager(const char* tag, int capacity, LodRule rule)
    : tag_(tag), capacity_(std::clamp(capacity, 0, kMaxEntries)), rule_(rule) {}

// The returned index is valid only until Sort or Partition reorders the entries. The same entry
// can be added twice, since duplicates aren't looked for.
int LodManager::Add(LodEntry* entry) {
  if (!entry || count_ >= capacity_) {
    PRINT_print(PRINT_GRAPHICS, "LodManager::Add: %s refuses an entry (%d of %d)\n", tag_, count_, capacity_);
    return -1;
  }
  entries_[count_] = entry;
  return count_++;
}

LodEntry* LodManager::Get(int index) const { return index >= 0 && index < count_ ? entries_[index] : nullptr; }

void LodManager::Measure(const LodFrame& frame) {
  const LodView& view = frame.view;
  for (int i = 0; i < count_; ++i) {
    LodEntry& e = *entries_[i];
    if (!e.IsActive()) {
      SetInactive(e);
      continue;
    }
    const float radius = e.BoundingRadius();
    const Vector3 centre = e.WorldPosition();
    bool visible = view.SphereVisible(centre, radius);
    if (visible && frame.gameMode != kLiveMode && e.GetInstance() >= 0) {
      const Vector3 offset = view.camera - e.AnchorPoint();
      // Outside live mode an entry with an instance of 0 or more is hidden when its anchor comes
      // too close to the camera. With radius 90 and near plane 10 the reach is 40, and a distance
      // of exactly 40 is still hidden. Comparing squares avoids a root.
      const float reach = radius / 3.0f + view.nearPlane;
      visible = Dot(offset, offset) > reach * reach;
    }
    if (!visible) {
      SetCulled(e);
      continue;
    }
    const Vector4 c = Project(view.worldToClip, centre);
    const Vector3 ends[3] = {{centre.x + radius, centre.y, centre.z},
                             {centre.x, centre.y + radius, centre.z},
                             {centre.x, centre.y, centre.z + radius}};
    // The sphere's extent is estimated by projecting its centre and one point a radius along each
    // world axis. The largest x and y shifts may come from different points: shifts of 0.3 and 0.4
    // give a size of 0.09 + 0.16 = 0.25.
    float dx2 = 0.0f, dy2 = 0.0f;
    for (const Vector3& end : ends) {
      const Vector4 p = Project(view.worldToClip, end);
      dx2 = std::max(dx2, (p.x - c.x) * (p.x - c.x));
      dy2 = std::max(dy2, (p.y - c.y) * (p.y - c.y));
    }
    e.size = dx2 + dy2;
    e.depth = c.z;
    e.lod = 0;
  }
}

// Kinds 0 and 1 order by rising and falling depth, 2 and 3 by rising and falling size. An unknown
// kind leaves the order alone.
void LodManager::Sort(int kind) {
  switch (kind) {
    case 0: InsertionSort(entries_, count_, LOD_DepthBefore); break;
    case 1: InsertionSort(entries_, count_, DepthAfter); break;
    case 2: InsertionSort(entries_, count_, SizeBefore); break;
    case 3: InsertionSort(entries_, count_, SizeAfter); break;
    default: PRINT_print(PRINT_GRAPHICS, "LodManager::Sort: unknown kind %d\n", kind); break;
  }
}

// Visible entries fill the array from the front in their old order, the rest from the end and so
// reversed: visible A, culled B, visible C, inactive D becomes A, C, D, B. Size and depth get the
// placeholder 1, not a measurement.
void LodManager::Partition(const LodView& view) {
  LodEntry* sorted[kMaxEntries];
  int front = 0, back = count_;
  for (int i = 0; i < count_; ++i) {
    LodEntry& e = *entries_[i];
    if (!e.IsActive()) {
      SetInactive(e);
      sorted[--back] = &e;
    } else if (!view.SphereVisible(e.WorldPosition(), e.BoundingRadius())) {
      SetCulled(e);
      sorted[--back] = &e;
    } else {
      e.size = 1.0f;
      e.depth = 1.0f;
      e.lod = 0;
      sorted[front++] = &e;
    }
  }
  std::copy(sorted, sorted + count_, entries_);
}

// Only the level is written; size and depth keep whatever an earlier pass left, so they can't be
// relied on for sorting afterwards.
void LodManager::ApplyVisibility(const LodView& view) {
  for (int i = 0; i < count_; ++i) {
    LodEntry& e = *entries_[i];
    if (!e.IsActive())
      e.lod = LOD_INACTIVE;
    else
      e.lod = view.SphereVisible(e.WorldPosition(), e.BoundingRadius()) ? 0 : LOD_CULLED;
  }
}

void LodManager::Update(const LodFrame& frame, const LodThresholds& thresholds) {
  const float factor = frame.detailFactor;
  switch (rule_) {
    case LodRule::OnPlayPlayers:
      Measure(frame);
      for (int i = 0; i < count_; ++i) {
        LodEntry& e = *entries_[i];
        // Entries that Measure marked as inactive or culled keep that mark; the rest arrive here
        // at level 0.
        if (e.lod < 0) continue;
        // Suppression is tested first and wins over both size and the demand for full detail.
        if (e.IsSuppressed())
          e.lod = LOD_SPECIAL;
        else if (e.size > factor * thresholds.onPlay0to1 || e.NeedsFullDetail())
          e.lod = 1;
      }
      Sort(0);
      break;
    case LodRule::OffPlayPlayers:
      Measure(frame);
      for (int i = 0; i < count_; ++i) {
        LodEntry& e = *entries_[i];
        if (e.lod < 0) continue;
        // The higher level is tested first, because a size above its threshold would normally pass
        // the lower one too. Missing gloves or stick force level 2 at any distance, and a missing
        // helmet at least level 1.
        if (HasGloveOffOrNoStick(e.renderEntry) || e.size > factor * thresholds.offPlay1to2)
          e.lod = 2;
        else if (HelmetOff(e.renderEntry) || e.size > factor * thresholds.offPlay0to1)
          e.lod = 1;
      }
      Sort(0);
      break;
    case LodRule::Visibility:
      ApplyVisibility(frame.view);
      break;
    case LodRule::ActorsOnPlay:
      Measure(frame);
      for (int i = 0; i < count_; ++i) {
        LodEntry& e = *entries_[i];
        // Compares with a fixed threshold, so neither the detail factor nor the tuned thresholds
        // matter. The entries aren't sorted and keep their slots.
        if (e.lod == 0 && e.size > LOD_ACTOR_THRESHOLD) e.lod = 1;
      }
      break;
    case LodRule::ActorsOffPlay:
      ApplyVisibility(frame.view);
      // Goes by slot, not by what the entry is: the first two get the special level if visible.
      // Reordering the manager's entries would change which ones receive it.
      for (int i = 0; i < count_ && i < 2; ++i)
        if (entries_[i]->lod == 0) entries_[i]->lod = LOD_SPECIAL;
      break;
  }
}
