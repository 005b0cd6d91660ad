/*
 * Builds the skeleton and animation set into a scratch folder, loads them through the game's own
 * file and animation code, and turns a frame of an animation into one point per bone. Open has to
 * succeed before Sample or EndFrame is of use, since both read the library's global skeleton and
 * bank, not state held in the object. The working directory is part of that shared state: it stays
 * inside the scratch folder from Open until Close, which the destructor runs.
 */
#include "savecov/bank_poses.h"

#include <cstdlib>

#include "anim/anim_init.h"
#include "anim/banks/anim_bank.h"
#include "anim/banks/player_banks.h"
#include "anim/objects/animation_bank.h"
#include "anim/pose/skeleton.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"
#include "data_source.h"
#include "host/files/file_path.h"
#include "platform/files/file.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"

namespace savecov {
namespace {

constexpr int kHipsBone = 1;
constexpr int kTranslationY = 9;

// One sampled object of the bank, destroyed with its scope.
class Sampled {
 public:
  // A null block leaves object_ null, so Sample answers false and the destructor has nothing to
  // give back to the pool.
  Sampled(const void* block, const QXGLAnim::DataBounds& bounds)
      : object_(block ? QXGLAnim::ThePool()->CreateFromData(block, &bounds) : nullptr) {}
  ~Sampled() {
    if (object_) QXGLAnim::ThePool()->DestroyObject(object_);
  }
  Sampled(const Sampled&) = delete;
  Sampled& operator=(const Sampled&) = delete;
  bool Sample(float frame, std::vector<float>* pose, int bones) const {
    return object_ && object_->Sample(frame, QXGLAnim::Pose{pose->data(), bones}, nullptr);
  }

 private:
  QXGLAnim::AnimObject* object_;
};

}  // namespace

BankPoses::~BankPoses() { Close(); }

bool BankPoses::Open(const std::filesystem::path& dataFolder, std::string* error) {
  namespace fs = std::filesystem;
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/savecov-XXXXXX";
  if (!mkdtemp(pattern)) {
    *error = "no scratch folder";
    return false;
  }
  // Set before any later step can fail, so that Close removes the folder after a failed Open too.
  folder_ = pattern;
  const fs::path game = folder_ / "game";
  const fs::path out = game / "gamedata";
  std::error_code made;
  fs::create_directories(out, made);
  if (made || !tools::buildSource(dataFolder / "gamedata" / "skel.skeleton.txt", out) ||
      !tools::buildSource(dataFolder / "gamedata" / "anims.animset.txt", out)) {
    *error = "the skeleton or the animation set of " + dataFolder.string() + " does not build";
    return false;
  }
  if (!NSMEM_ensureinit()) {
    *error = "no game heap";
    return false;
  }
  // The game folder is the current one, as the match's loads expect.
  previous_ = fs::current_path(made);
  // The sources are built before this change of directory, so a relative dataFolder still resolves
  // against the caller's directory.
  if (!made) fs::current_path(game, made);
  if (made) {
    *error = "cannot enter " + game.string() + ": " + made.message();
    return false;
  }
  host::setPathRoots("", "", "");
  if (!FILESYS_init(0, 0, 0)) {
    *error = "no file system";
    return false;
  }
  // Set before the loads: if one of them fails, Close still shuts down the animation library and
  // file system.
  open_ = true;
  MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
  CSkeleton::InitMaxBones(50);
  InitZYVSkeletons("gamedata/skel.o");
  InitZYVAnim(&g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock);
  if (!SKEL_PlayerSkeleton() || !LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map")) {
    *error = "the skeleton or the player bank does not load";
    return false;
  }
  return true;
}

void BankPoses::Close() {
  if (open_) {
    UnloadPlayerBanks();
    ANIM_ShutdownMatch();
    ANIM_HeapShutdown();
    SKEL_ReleaseAll();
    FILE_shutdown();
    open_ = false;
  }
  // The directory is restored before the removal, so the process is not left in a deleted folder.
  // Clearing folder_ makes a second Close do nothing.
  if (!folder_.empty()) {
    std::error_code ignored;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

// The caller's vector is resized only once both blocks are sampled, so a failure leaves it
// untouched.
bool BankPoses::Sample(int animation, float frame, std::vector<Point>* bones) const {
  const CSkeleton* skeleton = SKEL_PlayerSkeleton();
  const QXGLAnim::Skeleton* record = skeleton ? skeleton->Record() : nullptr;
  const void* const* triple = ANIM_GetBoneOffset(animation);
  const CAnimBank* bank = ANIM_GetPlayerBank();
  if (!record || !triple || !triple[0] || !triple[1] || !bank) return false;
  const int count = record->boneCount;
  const QXGLAnim::ModuleBounds bounds(bank->Module());
  std::vector<float> pose(static_cast<size_t>(count) * QXGLAnim::kFloatsPerBone);
  std::vector<float> root(pose.size());
  record->DefaultPose(pose.data(), nullptr);
  record->DefaultPose(root.data(), nullptr);
  if (!Sampled(triple[0], bounds).Sample(frame, &pose, count) ||
      !Sampled(triple[1], bounds).Sample(frame, &root, count))
    return false;
  const size_t hipsY = kHipsBone * QXGLAnim::kFloatsPerBone + kTranslationY;
  pose[hipsY] = root[hipsY];
  std::vector<float> matrices(static_cast<size_t>(count) * 16);
  record->PoseToMatrices(pose.data(), matrices.data(), nullptr);
  bones->resize(count);
  for (int bone = 0; bone < count; ++bone) {
    // Each bone has 16 floats with its position at 12 to 14; bone 2 starts at 32 and is read from
    // 44 to 46.
    const float* m = matrices.data() + bone * 16;
    (*bones)[bone] = {m[12], m[13], m[14]};
  }
  return true;
}

float BankPoses::EndFrame(int animation) const {
  const float frames = ANIM_GetPlayerAnimFrames(animation);
  // Frames count from zero: a length of 30 ends at 29, a length of 1 at 0, and anything shorter
  // gives -1.
  return frames >= 1.0f ? frames - 1.0f : -1.0f;
}

}  // namespace savecov
