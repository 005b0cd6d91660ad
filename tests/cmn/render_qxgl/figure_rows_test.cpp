// The default data's player and actor figures as the player model set's rows
// cut them: skinned in random poses by the player skeleton (computed here in
// double precision from the skeleton's text, not by the game), every row is
// one figure whose pieces join, the helmet and visor rows sit on the head
// bone, and every face rides on the head by the matrices its skin has.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "player_sources.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGameData = fs::path(GELVARO_DATA_DIR) / "gamedata";

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;  // rows

struct Rigid {
  Mat r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  Vec t{0, 0, 0};
};

Vec Apply(const Mat& m, const Vec& v) {
  Vec out{};
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return out;
}

Mat Multiply(const Mat& a, const Mat& b) {
  Mat out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return out;
}

Mat Transpose(const Mat& m) {
  Mat out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = m[j][i];
  return out;
}

Rigid Compose(const Rigid& a, const Rigid& b) {
  Rigid out;
  out.r = Multiply(a.r, b.r);
  const Vec moved = Apply(a.r, b.t);
  for (int i = 0; i < 3; ++i) out.t[i] = moved[i] + a.t[i];
  return out;
}

Rigid Inverse(const Rigid& a) {
  Rigid out;
  out.r = Transpose(a.r);
  const Vec back = Apply(out.r, a.t);
  for (int i = 0; i < 3; ++i) out.t[i] = -back[i];
  return out;
}

// Rotation by angle (radians) about a unit axis.
Mat AxisAngle(const Vec& u, double angle) {
  const double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
  return Mat{{{c + u[0] * u[0] * k, u[0] * u[1] * k - u[2] * s, u[0] * u[2] * k + u[1] * s},
              {u[1] * u[0] * k + u[2] * s, c + u[1] * u[1] * k, u[1] * u[2] * k - u[0] * s},
              {u[2] * u[0] * k - u[1] * s, u[2] * u[1] * k + u[0] * s, c + u[2] * u[2] * k}}};
}

std::vector<std::vector<std::string>> WordLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (!w.empty() && w[0][0] != '#') lines.push_back(w);
  }
  return lines;
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The skeleton text's bones: parent, offset from it and rest rotation.
struct Bone {
  std::string name;
  int parent = -1;
  Rigid local;
};

std::vector<Bone> ReadSkeleton(const fs::path& path) {
  std::vector<Bone> bones;
  std::map<std::string, int> index;
  for (const auto& w : WordLines(ReadText(path))) {
    if (w[0] != "bone" || w.size() < 7) continue;
    Bone bone;
    bone.name = w[1];
    bone.parent = w[2] == "-" ? -1 : index.at(w[2]);
    bone.local.t = {std::stod(w[4]), std::stod(w[5]), std::stod(w[6])};
    if (w.size() >= 10) {
      const double d = M_PI / 180.0;
      const Mat x = AxisAngle({1, 0, 0}, std::stod(w[7]) * d), y = AxisAngle({0, 1, 0}, std::stod(w[8]) * d),
                z = AxisAngle({0, 0, 1}, std::stod(w[9]) * d);
      bone.local.r = Multiply(z, Multiply(y, x));
    }
    index[bone.name] = static_cast<int>(bones.size());
    bones.push_back(bone);
  }
  return bones;
}

int BoneNamed(const std::vector<Bone>& bones, const std::string& name) {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

// Each bone's skinning transform (posed world times inverse rest world) for
// every bone turned by a random rotation of up to maxAngle.
std::vector<Rigid> RandomPose(const std::vector<Bone>& bones, std::mt19937& random, double maxAngle) {
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> angle(-maxAngle, maxAngle);
  std::vector<Rigid> rest(bones.size()), posed(bones.size()), skin(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) {
    Vec axis{normal(random), normal(random), normal(random)};
    const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& a : axis) a /= length;
    Rigid turn;
    turn.r = AxisAngle(axis, angle(random));
    const int p = bones[i].parent;
    rest[i] = p < 0 ? bones[i].local : Compose(rest[p], bones[i].local);
    const Rigid local = Compose(bones[i].local, turn);
    posed[i] = p < 0 ? local : Compose(posed[p], local);
    skin[i] = Compose(posed[i], Inverse(rest[i]));
  }
  return skin;
}

// The drawn vertices of a model text's first model, each with the bone of
// its palette entry (the heaviest of the entry's bones).
struct SkinnedVertex {
  Vec at;
  int bone;
  std::string colour;
};

struct ModelBones {
  std::vector<SkinnedVertex> vertices;
  int boneCount = 0;  // the largest bone library a mesh names
};

ModelBones ReadModel(const std::string& text) {
  ModelBones model;
  std::vector<int> palette;
  std::array<int, 3> counts{};
  std::vector<SkinnedVertex> mesh;
  int models = 0;
  for (const auto& w : WordLines(text)) {
    if (w[0] == "model" && ++models > 1) break;
    if (w[0] == "skinned") palette.clear(), mesh.clear();
    if (w[0] == "palette") counts = {std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3])};
    if (w[0] == "bones") model.boneCount = std::max(model.boneCount, std::stoi(w[2]));
    if (w[0] == "entry") {
      const int k = static_cast<int>(palette.size());
      const int used = k < counts[0] ? 3 : k < counts[0] + counts[1] ? 2 : 1;
      int bone = -1;
      double heaviest = -1;
      for (int i = 0; i < used; ++i)
        if (std::stod(w[2 + 2 * i]) > heaviest) heaviest = std::stod(w[2 + 2 * i]), bone = std::stoi(w[1 + 2 * i]);
      palette.push_back(bone);
    }
    if (w[0] == "vertex") {
      const size_t entry = std::stoul(w[4]);
      mesh.push_back({{std::stod(w[1]), std::stod(w[2]), std::stod(w[3])},
                      entry < palette.size() ? palette[entry] : -1, w.size() > 5 ? w[5] : ""});
    }
    if (w[0] == "indices")
      for (size_t i = 1; i < w.size(); ++i) model.vertices.push_back(mesh.at(std::stoul(w[i])));
  }
  return model;
}

// One bone's drawn vertices as a box: the rest bounds, moved by the bone.
struct Piece {
  int bone;
  Vec low{1e30, 1e30, 1e30}, high{-1e30, -1e30, -1e30};
};

std::vector<Piece> PiecesOf(const ModelBones& model) {
  std::map<int, Piece> pieces;
  for (const SkinnedVertex& v : model.vertices) {
    Piece& p = pieces.try_emplace(v.bone, Piece{v.bone}).first->second;
    for (int i = 0; i < 3; ++i) p.low[i] = std::min(p.low[i], v.at[i]), p.high[i] = std::max(p.high[i], v.at[i]);
  }
  std::vector<Piece> out;
  for (auto& [bone, piece] : pieces) out.push_back(piece);
  return out;
}

// Whether two posed pieces come within `gap` of each other: the separating
// axis test of two oriented boxes, each grown by half the gap.
bool Join(const Piece& a, const Rigid& sa, const Piece& b, const Rigid& sb, double gap) {
  Vec ca{}, cb{}, ea{}, eb{};
  for (int i = 0; i < 3; ++i) {
    ca[i] = (a.low[i] + a.high[i]) / 2, ea[i] = (a.high[i] - a.low[i]) / 2 + gap / 2;
    cb[i] = (b.low[i] + b.high[i]) / 2, eb[i] = (b.high[i] - b.low[i]) / 2 + gap / 2;
  }
  const Vec pa = Apply(sa.r, ca), pb = Apply(sb.r, cb);
  Vec d{};
  for (int i = 0; i < 3; ++i) d[i] = pb[i] + sb.t[i] - pa[i] - sa.t[i];
  // Box axes are the rotations' columns; R[i][j] = a's axis i · b's axis j.
  Mat r{}, ar{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      r[i][j] = sa.r[0][i] * sb.r[0][j] + sa.r[1][i] * sb.r[1][j] + sa.r[2][i] * sb.r[2][j];
      ar[i][j] = std::abs(r[i][j]) + 1e-9;
    }
  Vec t{};
  for (int i = 0; i < 3; ++i) t[i] = sa.r[0][i] * d[0] + sa.r[1][i] * d[1] + sa.r[2][i] * d[2];
  for (int i = 0; i < 3; ++i)
    if (std::abs(t[i]) > ea[i] + eb[0] * ar[i][0] + eb[1] * ar[i][1] + eb[2] * ar[i][2]) return false;
  for (int j = 0; j < 3; ++j)
    if (std::abs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) >
        ea[0] * ar[0][j] + ea[1] * ar[1][j] + ea[2] * ar[2][j] + eb[j])
      return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const double ra = ea[i1] * ar[i2][j] + ea[i2] * ar[i1][j];
      const double rb = eb[j1] * ar[i][j2] + eb[j2] * ar[i][j1];
      if (std::abs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  return true;
}

// The pieces not joined, through other pieces, to the first one.
std::vector<int> LoosePieces(const std::vector<Piece>& pieces, const std::vector<Rigid>& skin, double gap) {
  std::vector<int> group(pieces.size());
  std::iota(group.begin(), group.end(), 0);
  const auto find = [&](int i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t j = i + 1; j < pieces.size(); ++j)
      if (Join(pieces[i], skin[pieces[i].bone], pieces[j], skin[pieces[j].bone], gap))
        group[find(static_cast<int>(i))] = find(static_cast<int>(j));
  std::vector<int> loose;
  for (size_t i = 1; i < pieces.size(); ++i)
    if (find(static_cast<int>(i)) != find(0)) loose.push_back(pieces[i].bone);
  return loose;
}

// The rows of a model set, each its cut model text.
std::vector<BigfMember> Rows(const fs::path& folder) {
  const std::string set = ReadText(folder / "rows.modelset.txt");
  std::vector<BigfMember> rows;
  std::string error;
  EXPECT_TRUE(tools::expandModelSet(folder, {"rows.modelset.txt", std::vector<uint8_t>(set.begin(), set.end())}, &rows, &error))
      << error;
  return rows;
}

std::string Text(const BigfMember& row) { return std::string(row.data.begin(), row.data.end()); }

class FigureRows : public ::testing::Test {
 protected:
  const std::vector<Bone> skeleton = ReadSkeleton(kGameData / "skel.skeleton.txt");
};

// A gap of a sixth of a foot: the arms hang a little off the torso, but no
// limb may float free of the body.
constexpr double kJoinGap = 8.0;
constexpr int kPoses = 60;
// Every bone turned at once by up to 20 degrees each way.
constexpr double kTurn = 20 * M_PI / 180;

TEST_F(FigureRows, EveryRowIsOneJoinedFigureInRandomPoses) {
  ASSERT_EQ(skeleton.size(), 24u);
  std::mt19937 random(99);
  int figures = 0;
  for (const char* archive : {"players.viv", "actor.viv"}) {
    for (const BigfMember& row : Rows(kGameData / archive)) {
      const ModelBones model = ReadModel(Text(row));
      // Rows over other skeletons (the hands') are not this skeleton's figures.
      if (model.boneCount != static_cast<int>(skeleton.size())) continue;
      std::vector<Piece> pieces = PiecesOf(model);
      for (const Piece& piece : pieces) ASSERT_TRUE(piece.bone >= 0 && piece.bone < 24) << row.name;
      figures += pieces.size() > 1;
      // The rest pose, then random ones.
      std::vector<Rigid> skin(skeleton.size());
      for (int pose = 0; pose <= kPoses; ++pose) {
        const std::vector<int> loose = LoosePieces(pieces, skin, kJoinGap);
        std::string names;
        for (int bone : loose) names += " " + skeleton[bone].name;
        ASSERT_TRUE(loose.empty()) << row.name << " pose " << pose << ": apart from the body:" << names;
        skin = RandomPose(skeleton, random, kTurn);
      }
    }
  }
  EXPECT_GE(figures, 20) << "bodies, shadows, reflections and bench figures of both sets";
}

// A box on another bone than the one it belongs to moves apart from the body
// in some of the poses (never in the rest pose): the check finds it.
TEST_F(FigureRows, AThighOnAHandBoneFloatsFreeOfThePosedBody) {
  ModelBones model;
  const auto box = [&](Vec low, Vec high, int bone) {
    model.vertices.push_back({low, bone, ""});
    model.vertices.push_back({high, bone, ""});
  };
  box({-11, 128, -17}, {11, 152, 17}, BoneNamed(skeleton, "hips"));
  box({-6, 76, 8}, {6, 136, 20}, BoneNamed(skeleton, "lUpleg"));
  const std::vector<Piece> joined = PiecesOf(model);
  model.vertices.pop_back(), model.vertices.pop_back();
  box({-6, 76, 8}, {6, 136, 20}, BoneNamed(skeleton, "rHand"));
  const std::vector<Piece> misplaced = PiecesOf(model);
  std::vector<Rigid> rest(skeleton.size());
  EXPECT_TRUE(LoosePieces(misplaced, rest, kJoinGap).empty());
  std::mt19937 random(7);
  int apart = 0;
  for (int pose = 0; pose < kPoses; ++pose) {
    const std::vector<Rigid> skin = RandomPose(skeleton, random, kTurn);
    EXPECT_TRUE(LoosePieces(joined, skin, kJoinGap).empty()) << pose;
    apart += !LoosePieces(misplaced, skin, kJoinGap).empty();
  }
  EXPECT_GT(apart, 0);
}

// The helmets and visors are drawn as instances with the body's bone
// matrices: their one box is the head's.
TEST_F(FigureRows, HelmetAndVisorRowsAreTheHeadsBox) {
  const int head = BoneNamed(skeleton, "head");
  ASSERT_GE(head, 0);
  const std::vector<std::string> headRows = {"phelm_1",  "phelm0_2", "phelm1_2", "visor0_2", "ghelm0_1",
                                             "ghelm1_1", "ghelm0_2", "ghelm1_2", "gvisor0_2"};
  int found = 0;
  for (const BigfMember& row : Rows(kGameData / "players.viv")) {
    const std::string name = row.name.substr(0, row.name.find('.'));
    if (std::find(headRows.begin(), headRows.end(), name) == headRows.end()) continue;
    ++found;
    const ModelBones model = ReadModel(Text(row));
    ASSERT_FALSE(model.vertices.empty()) << name;
    for (const SkinnedVertex& v : model.vertices) EXPECT_EQ(v.bone, head) << name;
  }
  EXPECT_EQ(found, static_cast<int>(headRows.size()));
}

// A face is skinned by its own matrices: the body's upback, neck and head,
// then the face skeleton's bones. Every face vertex takes one of those from
// the head on (a bone past them reads matrices another skin left) and lies
// on the front of the skater's head box.
TEST_F(FigureRows, TheFaceRidesOnTheHeadByItsOwnMatrices) {
  constexpr int kListedBodyBones = 3;  // upback, neck, head
  constexpr int kHeadMatrix = 2;
  const int faceMatrices = kListedBodyBones + static_cast<int>(ReadSkeleton(kGameData / "faceskel.skeleton.txt").size());
  ASSERT_EQ(faceMatrices, 6);
  std::string model, out, error;
  int triangles = -1;
  for (const auto& w : WordLines(ReadText(kGameData / "faceKolt.faces.txt")))
    if (w[0] == "model" && w.size() == 3) model = w[1], triangles = std::stoi(w[2]);
  ASSERT_FALSE(model.empty());
  ASSERT_TRUE(tools::renameModelText(ReadText(kGameData / model), "Face5004", triangles, &out, &error)) << error;
  const ModelBones face = ReadModel(out);
  ASSERT_FALSE(face.vertices.empty());
  EXPECT_LE(face.boneCount, faceMatrices);
  // The head's box in the full skater figure.
  const int head = BoneNamed(skeleton, "head");
  Piece headBox{head};
  for (const BigfMember& row : Rows(kGameData / "players.viv"))
    if (row.name == "player2.model.txt")
      for (const Piece& piece : PiecesOf(ReadModel(Text(row))))
        if (piece.bone == head) headBox = piece;
  ASSERT_LT(headBox.low[1], headBox.high[1]);
  for (const SkinnedVertex& v : face.vertices) {
    EXPECT_GE(v.bone, kHeadMatrix);
    EXPECT_LT(v.bone, faceMatrices);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(v.at[i], headBox.low[i] - 2) << i;
      EXPECT_LE(v.at[i], headBox.high[i] + 2) << i;
    }
  }
}

// The sticks: a shaft on the stick_rot bone and a blade on stickHeel, their
// vertices as drawn in the rest pose.
struct Stick {
  std::vector<SkinnedVertex> shaft, blade, all;
};

Vec Moved(const Rigid& m, const Vec& v) {
  Vec out = Apply(m.r, v);
  for (int i = 0; i < 3; ++i) out[i] += m.t[i];
  return out;
}

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec Minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// A straight piece's axis: the mean of its points and the direction of their
// greatest spread (the covariance's leading eigenvector), pointing up.
struct Axis {
  Vec middle{};
  Vec along{};
  double At(const Vec& p) const { return Dot(Minus(p, middle), along); }
  double Off(const Vec& p) const {
    const Vec d = Minus(p, middle);
    const double s = Dot(d, along);
    return std::sqrt(std::max(0.0, Dot(d, d) - s * s));
  }
};

Axis AxisOf(const std::vector<Vec>& points) {
  Axis axis;
  for (const Vec& p : points)
    for (int i = 0; i < 3; ++i) axis.middle[i] += p[i] / static_cast<double>(points.size());
  Mat spread{};
  for (const Vec& p : points) {
    const Vec d = Minus(p, axis.middle);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) spread[i][j] += d[i] * d[j];
  }
  Vec v{0.3, 1.0, 0.2};
  for (int k = 0; k < 200; ++k) {
    v = Apply(spread, v);
    const double length = std::sqrt(Dot(v, v));
    for (double& c : v) c /= length;
  }
  if (v[1] < 0)
    for (double& c : v) c = -c;
  axis.along = v;
  return axis;
}

class StickRows : public FigureRows {
 protected:
  void SetUp() override {
    stickRot = BoneNamed(skeleton, "stick_rot");
    stickHeel = BoneNamed(skeleton, "stickHeel");
    ASSERT_GE(stickRot, 0);
    ASSERT_GE(stickHeel, 0);
    for (const BigfMember& row : Rows(kGameData / "players.viv")) rows[row.name.substr(0, row.name.find('.'))] = Text(row);
  }
  Stick Read(const std::string& name) {
    Stick stick;
    EXPECT_TRUE(rows.count(name)) << name;
    if (!rows.count(name)) return stick;
    for (const SkinnedVertex& v : ReadModel(rows[name]).vertices) {
      stick.all.push_back(v);
      if (v.bone == stickRot) stick.shaft.push_back(v);
      if (v.bone == stickHeel) stick.blade.push_back(v);
    }
    return stick;
  }
  // A bone's rest position, from the skeleton's offsets and rest rotations.
  Vec RestPosition(int bone) const {
    Rigid world = skeleton[bone].local;
    for (int p = skeleton[bone].parent; p >= 0; p = skeleton[p].parent) world = Compose(skeleton[p].local, world);
    return world.t;
  }
  static std::vector<Vec> Points(const std::vector<SkinnedVertex>& vertices, const std::vector<Rigid>& skin) {
    std::vector<Vec> points;
    for (const SkinnedVertex& v : vertices) points.push_back(Moved(skin[v.bone], v.at));
    return points;
  }
  // The width of a stick's shaft below the hand, across the shaft in its own
  // plane (the rest pose's plane z = const).
  double WidthBelowTheHand(const Stick& stick) const {
    const std::vector<Rigid> rest(skeleton.size());
    const Axis axis = AxisOf(Points(stick.shaft, rest));
    const Vec across{axis.along[1], -axis.along[0], 0};
    const double norm = std::sqrt(Dot(across, across));
    double low = 1e30, high = -1e30;
    for (const SkinnedVertex& v : stick.shaft) {
      if (axis.At(v.at) > axis.At(RestPosition(stickRot))) continue;
      const double a = Dot(Minus(v.at, axis.middle), across) / norm;
      low = std::min(low, a), high = std::max(high, a);
    }
    return high - low;
  }
  static double Extent(const std::vector<SkinnedVertex>& vertices, int i) {
    double low = 1e30, high = -1e30;
    for (const SkinnedVertex& v : vertices) low = std::min(low, v.at[i]), high = std::max(high, v.at[i]);
    return high - low;
  }

  void ExpectFromTheHandDownToTheIce(const Stick& stick, std::mt19937& random) const;

  int stickRot = -1, stickHeel = -1;
  std::map<std::string, std::string> rows;
};

const char* const kStickRows[] = {"stickl0_2", "stickr0_2", "gstickl", "gstickr"};

// In the rest pose (the skater standing, the stick in the hand) the blade
// lies on the ice and the shaft's axis runs through the hand's grip and the
// heel, on up past the hand to where the top hand holds it; in random poses
// the grip and heel stay on the posed shaft, as a stick skinned to the stick
// bones does (one skinned to the hand bone turns away from the heel).
void StickRows::ExpectFromTheHandDownToTheIce(const Stick& stick, std::mt19937& random) const {
  constexpr double kOnAxis = 1.0;  // units: well inside the shaft's half-width
  constexpr double kFoot = 48.0;
  const Vec grip = RestPosition(stickRot), heel = RestPosition(stickHeel);
  ASSERT_FALSE(stick.shaft.empty());
  ASSERT_FALSE(stick.blade.empty());
  double lowest = 1e30, bladeTop = -1e30, shaftBottom = 1e30;
  for (const SkinnedVertex& v : stick.blade) lowest = std::min(lowest, v.at[1]), bladeTop = std::max(bladeTop, v.at[1]);
  for (const SkinnedVertex& v : stick.shaft) lowest = std::min(lowest, v.at[1]), shaftBottom = std::min(shaftBottom, v.at[1]);
  EXPECT_NEAR(lowest, 0.0, 0.25) << "the blade stands on the ice";
  EXPECT_LT(shaftBottom, bladeTop) << "the shaft goes down into the blade";

  const std::vector<Rigid> rest(skeleton.size());
  const Axis axis = AxisOf(Points(stick.shaft, rest));
  EXPECT_LT(axis.Off(grip), kOnAxis);
  EXPECT_LT(axis.Off(heel), kOnAxis);
  double top = -1e30;
  for (const SkinnedVertex& v : stick.shaft) top = std::max(top, axis.At(v.at));
  EXPECT_GT(top - axis.At(grip), kFoot) << "room above the hand for the top hand";
  // From where the axis meets the ice to the end of the shaft: 4 to 5 feet,
  // a grown player's stick scaled to the figure.
  const double atIce = axis.At(grip) - grip[1] / axis.along[1];
  EXPECT_GT(top - atIce, 4 * kFoot);
  EXPECT_LT(top - atIce, 5 * kFoot);

  for (int pose = 0; pose < 20; ++pose) {
    const std::vector<Rigid> skin = RandomPose(skeleton, random, kTurn);
    const Axis posed = AxisOf(Points(stick.shaft, skin));
    EXPECT_LT(posed.Off(Moved(skin[stickRot], grip)), kOnAxis) << pose;
    EXPECT_LT(posed.Off(Moved(skin[stickHeel], heel)), kOnAxis) << pose;
  }
}

TEST_F(StickRows, EachStickRunsFromTheHandDownToTheIce) {
  std::mt19937 random(113);
  for (const char* name : kStickRows) {
    SCOPED_TRACE(name);
    const Stick stick = Read(name);
    EXPECT_EQ(stick.shaft.size() + stick.blade.size(), stick.all.size()) << "every vertex rides on a stick bone";
    ExpectFromTheHandDownToTheIce(stick, random);
  }
}

// The shadow rows (drawn for a player holding a stick) keep the stick within
// their cut, in the same place.
TEST_F(StickRows, TheShadowsCarryTheStick) {
  std::mt19937 random(112);
  for (const char* name : {"playerS", "goalieS"}) {
    SCOPED_TRACE(name);
    ExpectFromTheHandDownToTheIce(Read(name), random);
  }
}

// The reflection rows are their figure's cut (the players' level-1 rows)
// followed by both of the figure's sticks, each whole in a part named after
// its model, so that the reflection shows the one the player holds.
TEST_F(StickRows, TheReflectionsCarryBothSticksInPartsOfTheirNames) {
  // The first model's text split at its part lines, by part name.
  const auto parts = [](const std::string& text) {
    std::map<std::string, std::string> out;
    std::string name;
    int models = 0;
    for (const auto& w : WordLines(text)) {
      if (w[0] == "model" && ++models > 1) break;
      if (w[0] == "part") name = w[1];
      if (name.empty()) continue;
      std::string line;
      for (const std::string& word : w) line += word + " ";
      out[name] += line + "\n";
    }
    return out;
  };
  const auto keys = [](const std::string& text) {
    std::vector<std::string> out;
    for (const SkinnedVertex& v : ReadModel(text).vertices) {
      std::ostringstream key;
      key << v.at[0] << ' ' << v.at[1] << ' ' << v.at[2] << ' ' << v.bone << ' ' << v.colour;
      out.push_back(key.str());
    }
    return out;
  };
  std::mt19937 random(114);
  const struct {
    const char* reflection;
    const char* body;
    const char* sticks[2];
  } figures[] = {{"playerR", "player1", {"stickl0_2", "stickr0_2"}}, {"goalieR", "goalie1", {"gstickl", "gstickr"}}};
  for (const auto& f : figures) {
    SCOPED_TRACE(f.reflection);
    ASSERT_TRUE(rows.count(f.reflection));
    const std::map<std::string, std::string> cut = parts(rows[f.reflection]);
    ASSERT_TRUE(cut.count("body"));
    for (const auto& [name, text] : cut) {
      if (name != "body" && name != f.sticks[0] && name != f.sticks[1]) {
        EXPECT_TRUE(keys(text).empty()) << name << " is cut away";
      }
    }
    EXPECT_EQ(keys(cut.at("body")), keys(rows[f.body]));
    for (const char* name : f.sticks) {
      ASSERT_TRUE(cut.count(name)) << name;
      EXPECT_EQ(keys(cut.at(name)), keys(rows[name])) << name;
      Stick stick;
      for (const SkinnedVertex& v : ReadModel(cut.at(name)).vertices)
        (v.bone == stickRot ? stick.shaft : stick.blade).push_back(v);
      ExpectFromTheHandDownToTheIce(stick, random);
    }
  }
}

// Each left stick is its right one mirrored in the stick's plane (through
// the grip, across z), vertex for vertex with the same bones and colours, and
// each blade's toe turns to its own forehand: the right one's to +z.
TEST_F(StickRows, LeftSticksMirrorTheRightOnesAndTheirToesTurnOpposite) {
  const double plane = RestPosition(stickRot)[2];
  const auto key = [](const SkinnedVertex& v, double z) {
    std::ostringstream out;
    out << std::lround(v.at[0] * 1000) << ' ' << std::lround(v.at[1] * 1000) << ' ' << std::lround(z * 1000) << ' '
        << v.bone << ' ' << v.colour;
    return out.str();
  };
  const auto toeZ = [](const Stick& stick) {
    const SkinnedVertex* toe = &stick.blade.at(0);
    for (const SkinnedVertex& v : stick.blade)
      if (v.at[0] > toe->at[0]) toe = &v;
    double z = 0;
    int n = 0;
    for (const SkinnedVertex& v : stick.blade)
      if (std::abs(v.at[0] - toe->at[0]) < 1e-6) z += v.at[2], ++n;
    return z / n;
  };
  for (const auto& [left, right] : {std::pair{"stickl0_2", "stickr0_2"}, std::pair{"gstickl", "gstickr"}}) {
    SCOPED_TRACE(left);
    const Stick l = Read(left), r = Read(right);
    ASSERT_FALSE(l.blade.empty());
    ASSERT_FALSE(r.blade.empty());
    std::vector<std::string> mirrored, own, leftAsIs;
    for (const SkinnedVertex& v : l.all) mirrored.push_back(key(v, 2 * plane - v.at[2])), leftAsIs.push_back(key(v, v.at[2]));
    for (const SkinnedVertex& v : r.all) own.push_back(key(v, v.at[2]));
    std::sort(mirrored.begin(), mirrored.end());
    std::sort(own.begin(), own.end());
    std::sort(leftAsIs.begin(), leftAsIs.end());
    EXPECT_EQ(mirrored, own);
    EXPECT_NE(leftAsIs, own) << "the two forms differ";
    EXPECT_GT(toeZ(r) - plane, 1.0);
    EXPECT_LT(toeZ(l) - plane, -1.0);
  }
}

// A goalie's stick has the wide paddle below the hand (a real one is about
// 3.5 inches against a skater's 1.25) and a longer, taller blade.
TEST_F(StickRows, TheGoaliesPaddleIsWiderAndItsBladeBigger) {
  for (const auto& [goalie, skater] : {std::pair{"gstickl", "stickl0_2"}, std::pair{"gstickr", "stickr0_2"}}) {
    SCOPED_TRACE(goalie);
    const Stick g = Read(goalie), s = Read(skater);
    ASSERT_FALSE(g.shaft.empty());
    ASSERT_FALSE(s.shaft.empty());
    EXPECT_GT(WidthBelowTheHand(g), 2 * WidthBelowTheHand(s));
    EXPECT_GT(Extent(g.blade, 0), Extent(s.blade, 0)) << "longer";
    EXPECT_GT(Extent(g.blade, 1), Extent(s.blade, 1)) << "taller";
  }
}

}  // namespace
