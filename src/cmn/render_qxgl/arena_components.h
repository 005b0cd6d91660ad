#pragma once
// The nine arena components and their container: each component's static
// tables name the models, texture files, instances and raw files it needs;
// its hooks give it its behaviour once the arena file loader has built them.
// The doors, nets, puck, glass, spray and scoreboard objects the hooks make
// come with their own render objects.

#include <cstdint>

#include <vector>

#include "cmn/render_qxgl/arena_component.h"
#include "cmn/render_qxgl/crowd_stands.h"
#include "cmn/render_qxgl/glass_panes.h"

class CHRBoardsDoor;
class CHRGlass;
class CHRNet;
class CHRPuck;
class CHRSpray;
class CRenderObjFastModel;
class CTexture;

// Creation flags, one bit per component.
enum ArenaComponentFlag : uint32_t {
  kArenaIce = 0x1,
  kArenaBoard = 0x2,
  kArenaNet = 0x4,
  kArenaGlass = 0x8,
  kArenaStadium = 0x10,
  kArenaPuck = 0x20,
  kArenaCrowd = 0x40,
  kArenaLight = 0x80,
  kArenaScoreBoard = 0x100,
  kArenaAllComponents = 4095,
};

constexpr int ARENA_COMPONENTS = 9;
constexpr int ARENA_BOARD_DOORS = 6;
// A door farther than this from a point is never the nearest.
constexpr float ARENA_DOOR_REACH = 200000.0f;

// The reference position of a door (0..5) on the rink of that kind (0 the
// league rink, any other value the international one); (0, 0, 0, 1) outside.
Vector4 ARENA_DoorPosition(int rinkKind, int door);

// Which back-board shapes show for a camera at (x, z) over a rink of the
// half-width: none at all while the camera is over the rink.
struct BackBoardView {
  bool shown;
  bool penLeft, penRight, benchLeft, benchRight;
};
BackBoardView ARENA_BackBoardView(float x, float z, float halfWidth);

// A component made from its four tables (any may be empty).
class TableArenaComponent : public ArenaComponent {
 public:
  struct Tables {
    const ArenaModelEntry* models;
    int modelCount;
    const ArenaTextureEntry* textures;
    int textureCount;
    const ArenaInstanceEntry* instances;
    int instanceCount;
    const ArenaFileEntry* files;
    int fileCount;
  };
  explicit TableArenaComponent(const Tables& tables);

  const ArenaModelEntry& ModelEntry(int index) const override { return tables.models[index]; }
  const ArenaTextureEntry& TextureEntry(int index) const override { return tables.textures[index]; }
  const ArenaInstanceEntry& InstanceEntry(int index) const override { return tables.instances[index]; }
  const ArenaFileEntry& FileEntry(int index) const override { return tables.files[index]; }

 private:
  Tables tables;
};

class IceComponent final : public TableArenaComponent {
 public:
  IceComponent();
  ~IceComponent() override;
  void OnTexturesLoaded(const ArenaInfo& info) override;
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;

  CHRSpray* spray = nullptr;
};

class BoardComponent final : public TableArenaComponent {
 public:
  BoardComponent();
  ~BoardComponent() override;
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;
  // The door nearest the point (ties to the lower index); -1 when none is
  // within reach.
  int NearestDoor(const Vector4& point) const;
  const Vector4& DoorReference(int door) const { return doors[door]; }

  CHRBoardsDoor* doorObjects[ARENA_BOARD_DOORS] = {};

 private:
  Vector4 doors[ARENA_BOARD_DOORS];
};

class NetComponent final : public TableArenaComponent {
 public:
  NetComponent();
  ~NetComponent() override;
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;
  void Show() override;
  void Hide() override;

  CHRNet* nets[2] = {};
};

class GlassComponent final : public TableArenaComponent {
 public:
  GlassComponent();
  ~GlassComponent() override;
  // Makes the glass textures and pushes their "EMAP" as the environment map
  // of the arena models built next.
  void OnTexturesLoaded(const ArenaInfo& info) override;
  // Pops the environment map pushed above, then builds the glass object from
  // the glass layout and pane-box files and puts it at the head of the
  // "Glass Group".
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;

  CHRGlass* glass = nullptr;

 private:
  // The boxes of a pane-box file; none when it is missing or refused.
  void ReadPaneBoxes(int file, std::vector<PaneBox>* boxes) const;
  // The extent of the box round the four shatter pieces.
  Vector3 PieceExtent() const;

  bool environmentPushed = false;
};

class StadiumComponent final : public TableArenaComponent {
 public:
  StadiumComponent();
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;
};

class PuckComponent final : public TableArenaComponent {
 public:
  PuckComponent();
  ~PuckComponent() override;
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;
  void Show() override;
  void Hide() override;

  CHRPuck* puckGroup = nullptr;
};

class LightComponent final : public TableArenaComponent {
 public:
  LightComponent();
  // Takes its flash picture back from the crowd's flash bulbs.
  ~LightComponent() override;
  // Gives the billboards' "FLSH" picture (else their first) to the crowd's flash bulbs.
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;

 private:
  CTexture* flash = nullptr;
};

// The stands: three person models ("crowdlod3", "crowdlod2", "crowdlod1",
// drawn at levels 0, 1 and 2), the crowd set's look atlas, the crowd file
// (freed once read) and the clip file (kept: the clip table points into it).
class CrowdComponent final : public TableArenaComponent {
 public:
  CrowdComponent();
  ~CrowdComponent() override;
  // Reads the crowd file, makes the three level draws over the shared
  // instances and their groups in scene sub-group 3, binds the clips.
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;
  void Show() override;
  void Hide() override;

  // Valid once the stands are built (none before).
  CrowdPerson* GetPersons() const { return container ? container->Persons() : nullptr; }
  int GetPersonCount() const { return container ? container->PersonCount() : 0; }

  CrowdTreeContainer* container = nullptr;
  CrowdClipTable clipTable;
  CRenderObjGroup* groups[CROWD_LEVELS] = {};
};

// The level draws' instance limits (taken only under the device's own).
constexpr uint32_t CROWD_LEVEL_LIMITS[CROWD_LEVELS] = {20000, 20000, 40000};

class CrowdStands {
 public:
  // Draw set `level` over the first mesh of the model, bound to the shared
  // instances and their five arrays; null without a model or room.
  static InstanceArray::DrawSet* CreateLevelDraw(int level, QXGL::Model* model);
};

// The scoreboard model, its display, glyph and logo textures and its
// jumbotron reel; the display (CHRJumbo) lives from the textures' load to
// the component's end.
class ScoreBoardComponent final : public TableArenaComponent {
 public:
  ScoreBoardComponent();
  ~ScoreBoardComponent() override;
  // Makes the display (drawing the logos), then releases the logo textures.
  void OnTexturesLoaded(const ArenaInfo& info) override;
  // Reel, instance textures, movies and their tick task.
  void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene) override;
};

class ArenaComponents {
 public:
  // Destroys an existing container first, then makes the components whose
  // bit is set (a failed allocation leaves its pointer null).
  static ArenaComponents* Create(uint32_t flags);
  static void Destroy();
  // The container, null when no arena exists.
  static ArenaComponents* Get();

  // Loader order: Glass, Net, Puck, Board, Stadium, Ice, Crowd, Light, ScoreBoard.
  ArenaComponent* InLoadOrder(int i) const;

  IceComponent* ice = nullptr;
  BoardComponent* board = nullptr;
  NetComponent* net = nullptr;
  GlassComponent* glass = nullptr;
  StadiumComponent* stadium = nullptr;
  PuckComponent* puck = nullptr;
  CrowdComponent* crowd = nullptr;
  LightComponent* light = nullptr;
  ScoreBoardComponent* scoreBoard = nullptr;
};

// Gives the arena's puck group the ring texture it lays on the ice; nothing
// without an arena puck.
void ARENA_SetPuckRing(CTexture* ring);

// The material hooks of the tables, applied once to a new instance.
extern const ArenaMaterial& g_ArenaAlphaCutOut;
extern const ArenaMaterial& g_ArenaAlphaCutOut64;
extern const ArenaMaterial& g_ArenaNoDepthTest;
extern const ArenaMaterial& g_ArenaNoDepthTestBlended;
