#include "twopgen/pair_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <sstream>

#include "modgen/anim_set.h"
#include "modgen/bank_source.h"

namespace twopgen {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegrees = 180.0 / kPi;
// Animation frames a second over simulation steps a second.
constexpr double kStepsPerFrame = 30.0 / 40.0;
constexpr const char* kRootBone = "hips";

using Vec = std::array<double, 3>;
using Mat = std::array<double, 9>;

Mat Multiply(const Mat& a, const Mat& b) {
  Mat m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
  return m;
}

Vec Apply(const Mat& m, const Vec& v) {
  return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
          m[6] * v[0] + m[7] * v[1] + m[8] * v[2]};
}

// Euler degrees, x applied first, then y, then z (the bank's convention).
Mat Euler(double x, double y, double z) {
  const double a = x / kDegrees, b = y / kDegrees, c = z / kDegrees;
  const Mat rx{1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a)};
  const Mat ry{std::cos(b), 0, std::sin(b), 0, 1, 0, -std::sin(b), 0, std::cos(b)};
  const Mat rz{std::cos(c), -std::sin(c), 0, std::sin(c), std::cos(c), 0, 0, 0, 1};
  return Multiply(rz, Multiply(ry, rx));
}

// Degrees into [0, 360).
double Wrap(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

// The direction of a ground vector of the figure's frame (x forward, z to
// his left) from his facing, in degrees, turning toward his left as headings do.
double Direction(double forward, double left) { return std::atan2(left, forward) * kDegrees; }

struct AnimNames {
  std::string body;
  std::string root;  // empty: no root motion
};

// The bank animations an index entry plays.
bool ResolveEntry(const std::string& indexText, int id, AnimNames* names) {
  std::istringstream lines(indexText);
  std::string line, fill, named;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword, name;
    int entry = -1;
    words >> keyword;
    if (keyword == "entry" && words >> entry >> name && entry == id) named = name;
    if (keyword == "fill" && words >> name) fill = name;
  }
  const std::string& body = named.empty() ? fill : named;
  if (body.empty()) return false;
  names->body = body;
  names->root.clear();
  if (body.size() > 2 && body.compare(body.size() - 2, 2, "_r") == 0) names->root = body.substr(0, body.size() - 2) + "_t";
  return true;
}

class SetSampler {
 public:
  // Reads the set and samples every animation the ids play.
  SetSampler(std::string_view animSet, const std::string& source, const SetFileReader& read,
             const std::vector<int>& ids) {
    std::string indexName, bankText;
    std::vector<modgen::anim::AnimSetRow> rows;
    if (!modgen::anim::ParseAnimSet(animSet, source, &bankText, &indexText_, &indexName, &rows, &error_)) return;
    std::vector<modgen::anim::BankPoseQuery> queries;
    for (int id : ids) {
      AnimNames names;
      if (!ResolveEntry(indexText_, id, &names)) {
        error_ = "animation " + std::to_string(id) + " plays nothing";
        return;
      }
      for (const std::string& name : {names.body, names.root}) {
        if (name.empty()) continue;
        modgen::anim::BankPoseQuery query;
        query.animation = name;
        queries.push_back(query);
      }
    }
    if (!modgen::anim::SampleBankAnimations(bankText, source, read, &queries, &bones_, &error_)) return;
    for (auto& query : queries) {
      if (!query.found) {
        error_ = "the bank has no animation " + query.animation;
        return;
      }
      sampled_[query.animation] = std::move(query);
    }
    ok_ = true;
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // The body pose of animation id at a frame: every bone's position
  // relative to the root's ground point (hips at rest over it, unturned).
  bool Pose(int id, int frame, std::map<std::string, Vec>* positions, std::string* error) const {
    const modgen::anim::BankPoseQuery* query = Find(id, false, frame, error);
    if (!query) return false;
    const auto& channels = query->channels[static_cast<size_t>(frame)];
    std::map<std::string, std::pair<Vec, Mat>> world;
    for (size_t i = 0; i < bones_.size(); ++i) {
      const auto& bone = bones_[i];
      const auto& ch = channels[i];
      const bool root = bone.name == kRootBone;
      Vec offset{bone.translation[0], bone.translation[1], bone.translation[2]};
      if (query->translated[i] && !root) offset = {ch[3], ch[4], ch[5]};
      // A bone the animation does not turn keeps its rest rotation, as the game poses it.
      const Mat local = root                 ? Euler(0, 0, 0)
                        : query->rotated[i] ? Euler(ch[0], ch[1], ch[2])
                                            : Euler(bone.rotation[0], bone.rotation[1], bone.rotation[2]);
      Vec at = offset;
      Mat turn = local;
      if (auto parent = world.find(bone.parent); parent != world.end()) {
        const Vec moved = Apply(parent->second.second, offset);
        at = {parent->second.first[0] + moved[0], parent->second.first[1] + moved[1], parent->second.first[2] + moved[2]};
        turn = Multiply(parent->second.second, local);
      }
      world[bone.name] = {at, turn};
      (*positions)[bone.name] = at;
    }
    return true;
  }

  // The root's ground position (x forward, z left) and turn (degrees) at a
  // frame; zero for an animation without root motion.
  bool Root(int id, int frame, Vec* at, double* turn, std::string* error) const {
    *at = {0, 0, 0};
    *turn = 0;
    AnimNames names;
    ResolveEntry(indexText_, id, &names);
    if (names.root.empty()) return Find(id, false, frame, error) != nullptr;
    const modgen::anim::BankPoseQuery* query = Find(id, true, frame, error);
    if (!query) return false;
    for (size_t i = 0; i < bones_.size(); ++i) {
      if (bones_[i].name != kRootBone) continue;
      const auto& ch = query->channels[static_cast<size_t>(frame)][i];
      *at = {ch[3], 0, ch[5]};
      *turn = ch[1];
    }
    return true;
  }

  int Frames(int id) const {
    AnimNames names;
    if (!ResolveEntry(indexText_, id, &names)) return 0;
    const auto found = sampled_.find(names.body);
    return found == sampled_.end() ? 0 : found->second.frames;
  }

 private:
  const modgen::anim::BankPoseQuery* Find(int id, bool root, int frame, std::string* error) const {
    AnimNames names;
    const auto found = ResolveEntry(indexText_, id, &names) ? sampled_.find(root ? names.root : names.body)
                                                            : sampled_.end();
    if (found == sampled_.end()) {
      *error = "animation " + std::to_string(id) + " was not sampled";
      return nullptr;
    }
    if (frame < 0 || frame >= found->second.frames) {
      *error = "animation " + std::to_string(id) + " has no frame " + std::to_string(frame);
      return nullptr;
    }
    return &found->second;
  }

  bool ok_ = false;
  std::string error_;
  std::string indexText_;
  std::vector<modgen::anim::SkeletonBoneSource> bones_;
  std::map<std::string, modgen::anim::BankPoseQuery> sampled_;
};

bool IsFixed(const PairRow& row, const char* field) {
  return std::find(row.fixed.begin(), row.fixed.end(), field) != row.fixed.end();
}

void SetUnlessFixed(PairRow* row, const char* field, float* value, double measured) {
  if (!IsFixed(*row, field)) *value = static_cast<float>(measured);
}

int FrameOf(float frame) { return static_cast<int>(std::lround(frame)); }

bool Measure(PairRow* row, const std::string& bone, const SetSampler* set, std::string* error) {
  const std::string where = "row " + row->name + ": ";
  const int contact = FrameOf(row->contact);
  const int start = FrameOf(row->startFrame);
  std::map<std::string, Vec> pose;
  if (!set->Pose(row->initiator, contact, &pose, error)) return *error = where + *error, false;
  const auto found = pose.find(bone);
  if (found == pose.end()) return *error = where + "no contact bone " + bone, false;
  const Vec hand = found->second;
  const bool initiatorMirrored = (row->hands & 2) != 0;
  const bool receiverMirrored = (row->hands & 1) != 0;
  double beta = Direction(hand[0], hand[2]);
  if (initiatorMirrored) beta = -beta;

  // The reaction from its first frame to its last (or to the board frame).
  const int last = set->Frames(row->receiver) - 1;
  if (last < start) return *error = where + "the reaction is shorter than its start frame", false;
  const int boardAt = row->boardFrame >= 0 ? start + FrameOf(row->boardFrame - row->contact) : last;
  if (boardAt < start || boardAt > last)
    return *error = where + "the reaction has no frame " + std::to_string(boardAt) + " for the board frame", false;
  if (row->followOnFrame >= 0 && row->followOnFrame > last)
    return *error = where + "the reaction has no follow-on frame " + std::to_string(row->followOnFrame), false;
  Vec from, to, next;
  double turnFrom = 0, ignored = 0;
  if (!set->Root(row->receiver, start, &from, &turnFrom, error) ||
      !set->Root(row->receiver, std::max(last, start), &to, &ignored, error) ||
      !set->Root(row->receiver, std::min(start + 1, last), &next, &ignored, error))
    return *error = where + *error, false;
  const double travelX = to[0] - from[0], travelZ = to[2] - from[2];
  double rho = (travelX == 0 && travelZ == 0) ? 180.0 : Direction(travelX, travelZ);
  if (receiverMirrored) rho = -rho;

  SetUnlessFixed(row, "distance", &row->distance, std::hypot(hand[0], hand[2]));
  SetUnlessFixed(row, "facing", &row->facing, Wrap(rho - beta));
  SetUnlessFixed(row, "bearing", &row->bearing, Wrap(rho + 180.0));

  Vec a0, a1;
  double t0 = 0, t1 = 0;
  const int initiatorLast = set->Frames(row->initiator) - 1;
  if (!set->Root(row->initiator, start, &a0, &t0, error) ||
      !set->Root(row->initiator, std::min(start + 1, initiatorLast), &a1, &t1, error))
    return *error = where + *error, false;
  const double initiatorSpeed = std::hypot(a1[0] - a0[0], a1[2] - a0[2]) * kStepsPerFrame;
  const double receiverSpeed = std::hypot(next[0] - from[0], next[2] - from[2]) * kStepsPerFrame;
  SetUnlessFixed(row, "initiatorSpeed", &row->initiatorSpeed, initiatorSpeed > 0 ? initiatorSpeed : -1.0);
  SetUnlessFixed(row, "receiverSpeed", &row->receiverSpeed, receiverSpeed > 0 ? receiverSpeed : -1.0);
  if (row->boardFrame < 0) return true;

  // Along the way he travels (his own frame, unmirrored).
  const double along = (receiverMirrored ? -rho : rho) / kDegrees;
  const double ux = std::cos(along), uz = std::sin(along);
  std::map<std::string, Vec> body;
  Vec atBoards;
  double turnAtBoards = 0;
  if (!set->Pose(row->receiver, boardAt, &body, error) ||
      !set->Root(row->receiver, boardAt, &atBoards, &turnAtBoards, error))
    return *error = where + *error, false;
  double reach = 0;
  for (const auto& [name, p] : body) reach = std::max(reach, p[0] * ux + p[2] * uz);
  const double travel = (atBoards[0] - from[0]) * ux + (atBoards[2] - from[2]) * uz;
  double turn = turnAtBoards - turnFrom;
  if (receiverMirrored) turn = -turn;
  SetUnlessFixed(row, "gap", &row->gap, reach);
  SetUnlessFixed(row, "boardDistance", &row->boardDistance, reach + std::max(travel, 0.0));
  SetUnlessFixed(row, "boardAngle", &row->boardAngle, Wrap(180.0 - rho));
  // A root turn to the right (positive about y) lowers the heading.
  SetUnlessFixed(row, "boardFacing", &row->boardFacing, Wrap(180.0 - rho - turn));
  return true;
}

const char* const kFields[] = {"initiatorSpeed", "receiverSpeed", "distance", "bearing", "facing",
                               "tolerance", "gap", "boardDistance", "boardAngle", "boardFacing"};

float* FieldOf(PairRow* row, const std::string& name) {
  float* fields[] = {&row->initiatorSpeed, &row->receiverSpeed, &row->distance, &row->bearing,
                     &row->facing, &row->tolerance, &row->gap, &row->boardDistance,
                     &row->boardAngle, &row->boardFacing};
  for (size_t i = 0; i < std::size(kFields); ++i)
    if (name == kFields[i]) return fields[i];
  return nullptr;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4ff", value);
  return text;
}

std::string Integer(int value) { return std::to_string(value); }

}  // namespace

bool ParsePairs(std::string_view text, const std::string& source, PairTable* table, std::string* error) {
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  *table = PairTable{};
  const auto fail = [&](const std::string& what) {
    *error = source + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  const auto findRow = [&](const std::string& name) -> PairRow* {
    for (PairRow& row : table->rows)
      if (row.name == name) return &row;
    return nullptr;
  };
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream words(line.substr(0, line.find('#')));
    std::string keyword, extra;
    if (!(words >> keyword)) continue;
    if (keyword == "bone") {
      std::string list, bone;
      if (!(words >> list >> bone) || (list != "check" && list != "stick")) return fail("expected: bone check|stick BONE");
      (list == "check" ? table->checkBone : table->stickBone) = bone;
    } else if (keyword == "check" || keyword == "stickB" || keyword == "open") {
      PairRow row;
      row.list = keyword == "check" ? PairList::kCheck : keyword == "stickB" ? PairList::kStickB : PairList::kOpen;
      if (!(words >> row.name >> row.initiator >> row.receiver >> row.contact >> row.second >> row.hands >> row.mirror))
        return fail("expected: " + keyword + " ROW INITIATOR RECEIVER CONTACT SECOND HANDS MIRROR ...");
      if (row.list != PairList::kOpen &&
          !(words >> row.checkClass >> row.result >> row.boardFrame >> row.followOnFrame >> row.followOnAnimation))
        return fail("expected after the mirror flag: CLASS RESULT BOARD FOLLOWFRAME FOLLOWANIM");
      if (row.hands < 0 || row.hands > 3 || row.initiator < 0 || row.receiver < 0 || !(row.contact >= 0))
        return fail("a handedness pair 0-3, animation ids and a contact frame of at least 0");
      if (findRow(row.name)) return fail("row " + row.name + " listed twice");
      table->rows.push_back(row);
    } else if (keyword == "start" || keyword == "kinds" || keyword == "size" || keyword == "fixed") {
      std::string name;
      if (!(words >> name)) return fail("expected: " + keyword + " ROW ...");
      PairRow* row = findRow(name);
      if (!row) return fail("no row " + name);
      if (keyword == "start" && !(words >> row->startFrame && row->startFrame >= 0)) return fail("expected: start ROW FRAME");
      if (keyword == "kinds" && !(words >> row->boardKinds)) return fail("expected: kinds ROW MASK");
      if (keyword == "size" && !(words >> row->sizeClass)) return fail("expected: size ROW CLASS");
      if (keyword == "fixed") {
        std::string field, value;
        while (words >> field) {
          float* slot = FieldOf(row, field);
          if (!slot || !(words >> value)) return fail("expected: fixed ROW FIELD VALUE ...");
          if (value == "any") {
            *slot = -1.0f;
          } else {
            char* end = nullptr;
            *slot = std::strtof(value.c_str(), &end);
            if (*end != '\0') return fail("bad value " + value);
          }
          row->fixed.push_back(field);
        }
      }
    } else {
      return fail("unknown statement " + keyword);
    }
    if (words >> extra) return fail("unexpected \"" + extra + "\"");
  }
  if (table->checkBone.empty() || table->stickBone.empty()) return fail("both contact bones must be named");
  return true;
}

bool MeasurePairs(PairTable* table, std::string_view animSet, const std::string& source, const SetFileReader& read,
                  std::string* error) {
  std::vector<int> ids;
  for (const PairRow& row : table->rows) ids.insert(ids.end(), {row.initiator, row.receiver});
  const SetSampler set(animSet, source, read, ids);
  if (!set.ok()) return *error = set.error(), false;
  for (PairRow& row : table->rows)
    if (!Measure(&row, row.list == PairList::kCheck ? table->checkBone : table->stickBone, &set, error)) return false;
  return true;
}

std::string WriteRowsInclude(const PairTable& table, const std::string& source) {
  std::ostringstream out;
  out << "// Generated by twopgen from " << source << " and the animation set; do not edit.\n";
  const auto scaled = [](float value) { return Number(value < 0 ? value : value / kCommonScale); };
  const auto array = [&](PairList list, const char* name) {
    out << "const TwoPlayerRow " << name << "[] = {\n";
    for (const PairRow& r : table.rows) {
      if (r.list != list) continue;
      out << "    {" << Integer(r.initiator) << ", " << Integer(r.receiver) << ", " << Number(r.contact) << ", "
          << Number(r.second) << ", " << Integer(r.hands) << ", " << Integer(r.mirror) << ", " << Integer(r.checkClass)
          << ", " << Integer(r.result) << ", " << Number(r.boardFrame) << ", " << Integer(r.followOnFrame) << ", "
          << Integer(r.followOnAnimation) << ", " << (r.initiatorSpeed < 0 ? Number(-1) : scaled(r.initiatorSpeed))
          << ", " << (r.receiverSpeed < 0 ? Number(-1) : scaled(r.receiverSpeed)) << ", " << scaled(r.distance)
          << ", " << Number(r.bearing) << ", " << Number(r.facing) << ", " << Number(r.tolerance) << ", "
          << scaled(r.gap) << ", " << scaled(r.boardDistance) << ", " << Number(r.boardAngle) << ", "
          << Number(r.boardFacing) << ", " << Integer(r.boardKinds) << ", " << Integer(r.sizeClass) << "},  // "
          << r.name << "\n";
    }
    out << "};\n";
  };
  array(PairList::kCheck, "kCheckRows");
  array(PairList::kStickB, "kStickRowsB");
  array(PairList::kOpen, "kStickRowsA");
  return out.str();
}

}  // namespace twopgen
