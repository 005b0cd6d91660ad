#pragma once
// Art groups: the numbered sets of textures that front-end packages resolve
// their texture requests against. Each of the 17 rows names an entry of the
// fixed archive table, whose kind decides how the group loads: the archive
// kept whole (one member at once, or on first use), its directory only with
// one member loaded from disk at a time, every member a texture file of its
// own, or one shape file outside any archive. Main thread only.

#include <cstdint>

class CTexture;
class CTextureFile;
class CTextureLibrary;

constexpr int ARTGROUP_ROWS = 17;
constexpr int ARTGROUP_ARCHIVES = 16;
constexpr int ARTGROUP_EARLIER_LIBRARIES = 16;
// The platform numbers open archives from -1 down, so no archive is 0.
constexpr int32_t ARTGROUP_NO_ARCHIVE = 0;

enum ArtArchiveKind : int {
  ARTKIND_PERMANENT = 0,
  ARTKIND_FROM_RAM = 1,
  ARTKIND_FROM_DISK = 2,
  ARTKIND_PER_MEMBER = 3,
  ARTKIND_SINGLE_FILE = 4,
};

struct ArtArchiveEntry {
  const char* path;
  int kind;
};

// The fixed tables; null outside them.
const ArtArchiveEntry* ArtGroups_ArchiveEntry(int entry);
const char* ArtGroups_RowMember(int row);
int ArtGroups_RowArchive(int row);  // -1 outside the table

class CArtGroup {
 public:
  explicit CArtGroup(int row) : row(row) {}
  virtual ~CArtGroup() = default;
  CArtGroup(const CArtGroup&) = delete;
  CArtGroup& operator=(const CArtGroup&) = delete;

  virtual CTexture* GetTexture(int index);
  virtual int Count() { return 0; }
  virtual CTexture* FindTexture(uint32_t nameHash);
  virtual bool HasTexture(uint32_t nameHash);
  virtual CTexture* FindTextureByName(const char* name);
  virtual CTextureLibrary* GetLibrary() { return nullptr; }
  // Frees the group's textures.
  virtual void Release() {}
  // Frees everything the group loaded.
  virtual void Unload() { Release(); }

  int row;
};

class CArtGroupPermanent : public CArtGroup {
 public:
  // Over a member of an archive held in memory; no library when it is missing.
  CArtGroupPermanent(int row, const uint8_t* archive, int32_t archiveSize, const char* member);
  ~CArtGroupPermanent() override { Unload(); }
  CTexture* GetTexture(int index) override;
  CTextureLibrary* GetLibrary() override { return library; }
  void Unload() override;

  CTextureLibrary* library = nullptr;
};

class CArtGroupFromRam : public CArtGroup {
 public:
  CArtGroupFromRam(int row, const uint8_t* archive, int32_t archiveSize, const char* member);
  ~CArtGroupFromRam() override { Release(); }
  CTexture* GetTexture(int index) override;
  CTextureLibrary* GetLibrary() override;
  void Release() override;

  CTextureLibrary* library = nullptr;
  const uint8_t* archive;
  int32_t archiveSize;
  const char* member;
};

// Members loaded from disk one at a time; "fast" when the group opened the
// archive itself, and then only it closes it.
class CArtGroupFromCD : public CArtGroup {
 public:
  CArtGroupFromCD(int row, const uint8_t* directory, int32_t directorySize, int32_t archiveHandle);
  ~CArtGroupFromCD() override { Unload(); }
  CTexture* GetTexture(int index) override;
  CTexture* FindTexture(uint32_t nameHash) override;
  bool HasTexture(uint32_t nameHash) override;
  CTextureLibrary* GetLibrary() override { return library; }
  void Release() override;
  void Unload() override;
  // The directory index of the member whose name hashes so, -1 when none.
  int MemberIndex(uint32_t nameHash) const;

  CTextureLibrary* library = nullptr;
  const uint8_t* directory;
  int32_t directorySize;
  int32_t archiveHandle;  // ARTGROUP_NO_ARCHIVE when this group did not open the archive
  int current = -1;
  int second = -1;
  CTextureLibrary* earlier[ARTGROUP_EARLIER_LIBRARIES] = {};
  int earlierCount = 0;
  uint32_t loads = 0;  // members read from disk
};

class CArtGroupFromCDFast : public CArtGroupFromCD {
 public:
  using CArtGroupFromCD::CArtGroupFromCD;
};

struct ArtMember {
  CTextureFile* file;
  uint32_t nameHash;
  void* buffer;
};

// The members by name hash in an open-addressed table of at least twice
// their count (the first member of a hash in directory order, its first
// texture beside it): a lookup probes a slot or two rather than walking
// every member.
struct ArtMemberKey {
  uint32_t nameHash;
  int32_t member;  // -1: an empty slot
  CTexture* texture;
};

class CArtGroupPerMember : public CArtGroup {
 public:
  // Every member of the archive image unpacked into a texture file of its own.
  CArtGroupPerMember(int row, const uint8_t* archive, int32_t archiveSize);
  ~CArtGroupPerMember() override { Release(); }
  CTexture* GetTexture(int index) override;
  int Count() override { return count; }
  CTexture* FindTexture(uint32_t nameHash) override;
  bool HasTexture(uint32_t nameHash) override;
  CTexture* FindTextureByName(const char* name) override;
  void Release() override;

  // The first member (directory order) whose name hashes so, -1 when none does.
  int MemberIndex(uint32_t nameHash) const;

  int count = 0;
  ArtMember* members = nullptr;
  ArtMemberKey* keys = nullptr;
  uint32_t keyBits = 0;  // the table holds 1 << keyBits slots
};

class CArtGroupNonViv : public CArtGroup {
 public:
  CArtGroupNonViv(int row, const char* fileName);
  ~CArtGroupNonViv() override { Release(); }
  CTexture* GetTexture(int index) override;
  CTextureLibrary* GetLibrary() override;
  void Release() override;

  CTextureLibrary* library = nullptr;
  bool texturesCreated = false;
  const char* fileName;
};

struct ArtGroupManager {
  CArtGroup* groups[ARTGROUP_ROWS] = {};
  uint8_t* images[ARTGROUP_ARCHIVES] = {};
  int32_t imageSizes[ARTGROUP_ARCHIVES] = {};
  bool permanentFreed = false;
};

// The manager: made empty, destroyed with every group and archive image.
ArtGroupManager* ArtGroups_Create();
void ArtGroups_Destroy();
ArtGroupManager* ArtGroups_Get();
void ArtGroups_Set(ArtGroupManager* manager);

// Makes the row's group unless it has one; false when it cannot be made.
bool ArtGroups_Load(int row);
void ArtGroups_ReleaseAll();
CTexture* ArtGroups_FindTexture(int row, uint32_t nameHash);
bool ArtGroups_IsLoaded(int row);
CArtGroup* ArtGroups_Group(int row);
void ArtGroups_FreePermanentArchives();
