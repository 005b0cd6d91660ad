// ".fng" package images, all numbers little-endian:
//
//   0   "FEn" 0xE7                 magic
//   4   u32 section size           the chunk section is [8, 8 + size)
//   8   "PkHd" u32 size            header: version (>= 0x20000), four words,
//                                  the offset of the second string (from 40),
//                                  a word, the package name, the second string
//   ... outer chunks {u32 tag, u32 size, payload}: "TypS" kind sizes, "LibL"
//       library names, "LibR" instance table, "Res"0xCC {"RsNm" names,
//       "RsRq" requests}, "Obj"0xCC {"Butn", then object chunks of "ObjD",
//       "MsgR", "Scrp"}, "PkgR" package responses, "Targ" message targets.
//
// Object data, responses, scripts and targets are runs of inner records
// {u16 tag, u16 length, payload}. Every chunk and record must lie within its
// container, every offset within its block and every count within what its
// chunk can carry; anything else refuses the whole package.
#include "lib/cmn/feng/fe_package_reader.h"

#include <cstring>
#include <memory>

#include "lib/cmn/feng/fe_pool.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

namespace {

constexpr uint32_t kMagic = 0xE76E4546;
constexpr uint32_t kMinVersion = 0x20000;
// Tags are their characters read as a little-endian number: "PkHd", bytes 50 6B 48 64, becomes
// 0x64486B50.
constexpr uint32_t kPkHd = 0x64486B50, kTypS = 0x53707954, kLibL = 0x4C62694C, kLibR = 0x5262694C,
                   kRes = 0xCC736552, kObj = 0xCC6A624F, kPkgR = 0x52676B50, kTarg = 0x67726154,
                   kRsNm = 0x6D4E7352, kRsRq = 0x71527352, kButn = 0x6E747542, kObject = 0xEA624F46,
                   kObjD = 0x446A624F, kMsgR = 0x5267734D, kScrp = 0x70726353;
// Record tags follow the same rule with two characters: "Ot", bytes 4F 74, is 0x744F.
constexpr uint16_t kOt = 0x744F, kOn = 0x6E4F, kOP = 0x504F, kPA = 0x4150, kSA = 0x4153, kIf = 0x6649;
// "Sl" has two uses: a layout word among a string's object data, and the script length inside
// "Scrp".
constexpr uint16_t kSH = 0x4853, kSL = 0x4C53, kSb = 0x6253, kSt = 0x7453, kSj = 0x6A53, kSl = 0x6C53, kSw = 0x7753;
constexpr uint16_t kMi = 0x694D, kMC = 0x434D, kRi = 0x6952, kRu = 0x7552, kRs = 0x7352, kRt = 0x7452;
constexpr uint16_t kSn = 0x6E53, kSI = 0x4953, kSh = 0x6853, kSf = 0x6653, kSc = 0x6353, kFI = 0x4946,
                   kTi = 0x6954, kTt = 0x7454, kTa = 0x6154, kTo = 0x6F54, kTb = 0x6254, kKd = 0x644B, kEV = 0x5645;
constexpr uint16_t kTc = 0x6354, kMt = 0x744D;
// The largest property block a kind may ask for, and the longest wide text.
constexpr uint32_t kMaxBlock = 4096;
constexpr uint32_t kMaxWideCapacity = 32768;
constexpr size_t kChunkHeader = 8, kRecordHeader = 4;

// Assembled byte by byte, so the data needs no alignment and the host's byte order doesn't matter.
// The casts keep the top byte's shift out of signed arithmetic.
uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// A view into the image that owns nothing. Whatever the package keeps has to be copied out of it.
struct Span {
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Compares with the space left instead of adding offset and count, because that sum could wrap.
  // With size 10 and offset 8, a count of 4 is compared with 2 and refused.
  bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
  // Does no bounds check of its own; callers establish the range first, with Has or a check on the
  // count or size.
  uint32_t Word(size_t offset) const { return le32(data + offset); }
  // A NUL-terminated text starting at offset inside the span, or null.
  const char* Text(size_t offset) const {
    if (offset >= size) return nullptr;
    const void* end = std::memchr(data + offset, 0, size - offset);
    return end ? reinterpret_cast<const char*>(data + offset) : nullptr;
  }
};

struct Chunk {
  uint32_t tag;
  Span payload;
};

// Walks a run of outer chunks; false when one passes the end of its container.
template <class Visit>
bool forChunks(Span run, Visit&& visit) {
  size_t at = 0;
  while (at < run.size) {
    if (!run.Has(at, kChunkHeader)) return false;
    const uint32_t tag = run.Word(at);
    const size_t size = run.Word(at + 4);
    if (!run.Has(at + kChunkHeader, size)) return false;
    // A visitor that stops early still yields true. A caller that stops because of an error has to
    // record it separately, as ReadObject and ReadObjects do with ok.
    if (!visit(Chunk{tag, Span{run.data + at + kChunkHeader, size}})) return true;
    at += kChunkHeader + size;
  }
  return true;
}

// Finds the first chunk with the tag. A broken run looks like a missing chunk here, which is why
// Read walks the whole section once before searching it.
bool findChunk(Span run, uint32_t tag, Chunk* found) {
  bool seen = false;
  forChunks(run, [&](const Chunk& chunk) {
    if (chunk.tag != tag) return true;
    *found = chunk;
    seen = true;
    return false;
  });
  return seen;
}

struct Record {
  uint16_t tag;
  Span payload;
};

// Builds one package from one image. The package and the object being read stay in unique_ptrs
// until they are complete, so a refusal at any point discards them. kinds and packageName point
// into the image, which therefore has to stay in place until Read returns.
class Reader {
 public:
  Reader(FEngCallbackInterface* host, FEngine* engine, bool keepObjectNames, bool keepScriptNames, bool asLibrary)
      : host(host), engine(engine), keepObjectNames(keepObjectNames), keepScriptNames(keepScriptNames),
        asLibrary(asLibrary) {}

  FEPackage* Read(Span image);

 private:
  // Returns false so that a check can log and refuse in one statement. Until ReadHeader has found
  // the name, the log shows "(no name)".
  bool Fail(const char* what) {
    PRINT_print(PRINT_FILE, "FEPackageReader::Load - %s: %s\n", packageName, what);
    return false;
  }
  // Walks a run of inner records; false when one passes its container.
  template <class Visit>
  bool ForRecords(Span run, Visit&& visit) {
    size_t at = 0;
    while (at < run.size) {
      if (!run.Has(at, kRecordHeader)) return Fail("record header past its chunk");
      const uint16_t tag = le16(run.data + at);
      const size_t length = le16(run.data + at + 2);
      if (!run.Has(at + kRecordHeader, length)) return Fail("record past its chunk");
      // Unlike forChunks, a visitor's false comes back as false, so within records it means that
      // the package is refused. A record to be ignored must return true.
      if (!visit(Record{tag, Span{run.data + at + kRecordHeader, length}})) return false;
      at += kRecordHeader + length;
    }
    return true;
  }

  bool ReadHeader(Span section);
  bool ReadLibraries(Span section);
  bool FetchLibrary(FEListNode* reference);
  bool ReadInstances(Span section);
  bool ReadResources(Span section);
  bool ReadObjects(Span section);
  bool ReadObject(Span payload);
  bool ReadObjectData(Span payload);
  bool ReadInstance(FEObject* placeholder);
  bool ReadStringRecord(const Record& record);
  bool ReadResponses(Span payload, FEList& responses, bool editing);
  bool ReadScript(Span payload);
  bool ReadTrackRecord(const Record& record);
  bool ReadTargets(Span payload);
  bool FinishObject();
  bool ResolveResources();
  bool KindBlockSize(uint32_t kind, uint32_t* size);
  // The same rule that insideBlock applies at run time: offset in words, size in bytes. A 16-byte
  // value at offset 4 needs a block of 32 bytes.
  bool TrackFits(uint32_t offset, uint32_t size) const {
    return size_t{offset} * 4 + size <= object->propsSize;
  }

  FEngCallbackInterface* host;
  FEngine* engine;
  const bool keepObjectNames, keepScriptNames, asLibrary;
  const char* packageName = "(no name)";
  std::unique_ptr<FEPackage> package;
  Span kinds;
  // The object being read and its state.
  std::unique_ptr<FEObject> objectOwner;
  FEObject* object = nullptr;
  FEGroup* parent = nullptr;
  // Set once "OP" has swapped the placeholder for a library clone. Responses and scripts read
  // after that can edit what the clone brought along.
  bool instanced = false;
  // The last group named by a "PA". It outlives the single object, so a run of siblings finds its
  // parent without searching the package again.
  FEGroup* cachedParent = nullptr;
  FEScript* script = nullptr;
  // Index of the next slot an "FI" record fills; the slots below it are taken.
  uint32_t nextTrack = 0;
  FETrack* track = nullptr;
  size_t objectContainerSize = 0;
};

bool Reader::ReadHeader(Span section) {
  Chunk header{};
  if (section.size < kChunkHeader ||
      !forChunks(section,
                 [&](const Chunk& chunk) {
                   header = chunk;
                   return false;
                 }) ||
      header.tag != kPkHd)
    return Fail("no \"PkHd\" chunk at offset 8");
  const Span& p = header.payload;
  // The fixed part is 24 bytes and the package name follows it. The word at 16 counts from there,
  // which is offset 40 of the image: 8 for magic and size, 8 for the chunk header, 24 for the
  // fixed part.
  if (!p.Has(0, 24)) return Fail("header too short");
  if (p.Word(0) < kMinVersion) return Fail("format version below 0x20000");
  const char* name = p.Text(24);
  const char* second = p.Text(size_t{24} + p.Word(16));
  // The last test also refuses an offset so large that adding 24 to it would wrap where size_t has
  // 32 bits.
  if (!name || !second || p.Word(16) > p.size) return Fail("header text outside the header");
  packageName = name;
  const size_t secondLength = std::strlen(second);
  // The identity is hashed from the third character on, so a shorter text leaves nothing to hash.
  // An ordinary package may do without and gets FENAME_NONE; a library may not.
  if (asLibrary && secondLength < 3) return Fail("library identity under 3 characters");
  package = std::make_unique<FEPackage>();
  package->SetName(name);
  package->sourceText = new char[secondLength + 1];
  std::memcpy(package->sourceText, second, secondLength + 1);
  package->identity = secondLength >= 3 ? NameHash(second + 2) : FENAME_NONE;
  return true;
}

// Makes sure a referenced library is loaded, fetching it through the host if needed. Loading it
// runs a nested read, which fetches that library's own references in the same way before this one
// continues.
bool Reader::FetchLibrary(FEListNode* reference) {
  if (engine->FindLibrary(reference->nameHash)) return true;
  // reading holds the hashes of the packages being read at the moment. If A lists B and B lists A,
  // A is still on it when B's references are fetched, and the chain is refused instead of
  // recursing without end.
  for (uint32_t i = 0; i < engine->readingCount; ++i)
    if (engine->reading[i] == reference->nameHash) return Fail("library chain leads back to a package being read");
  if (engine->readDepth >= FENGINE_MAX_LIBRARY_DEPTH) return Fail("libraries nested deeper than 16");
  if (!host) return Fail("no host to fetch a library");
  uint32_t size = 0;
  bool freeImage = false;
  void* image = host->LoadPackageData(reference->name, &size, &freeImage);
  if (!image) return Fail("a library cannot be fetched");
  // Pushed for the nested read only and popped whether or not that succeeds. Read restores the
  // count to what it found, so the decrement removes exactly this entry.
  engine->reading[engine->readingCount++] = reference->nameHash;
  FEPackage* library = engine->LoadPackage(image, size, true);
  --engine->readingCount;
  // Done before the result is checked, so that an image that can't be read is freed too.
  if (freeImage) FEngFree(image);
  if (!library) return Fail("a library cannot be read");
  host->OnPackageLoaded(library);
  engine->AddLibrary(library);
  return true;
}

bool Reader::ReadLibraries(Span section) {
  Chunk list;
  if (!findChunk(section, kLibL, &list)) return true;
  const Span& p = list.payload;
  if (!p.Has(0, 4)) return Fail("\"LibL\" too short");
  const uint32_t count = p.Word(0);
  // The payload is the count followed by one 4-byte offset per name, so 20 bytes carry at most 4.
  // Dividing the remaining size avoids multiplying an unchecked count.
  if (count > (p.size - 4) / 4) return Fail("\"LibL\" count past its chunk");
  for (uint32_t i = 0; i < count; ++i) {
    // Name offsets count from the start of the payload, not from the end of the offset table.
    const char* name = p.Text(p.Word(4 + size_t{i} * 4));
    if (!name) return Fail("\"LibL\" name outside its chunk");
    auto* reference = new FEListNode;
    reference->SetName(name);
    package->libraryRefs.Append(reference);
  }
  // Fetching starts once the whole list has been read, so a malformed list is refused before the
  // host is asked for anything.
  for (FEListNode* reference = package->libraryRefs.head; reference; reference = reference->next)
    if (!FetchLibrary(reference)) return false;
  return true;
}

bool Reader::ReadInstances(Span section) {
  Chunk table;
  if (!findChunk(section, kLibR, &table)) {
    // The table may be missing only when no libraries are listed.
    return package->libraryRefs.count == 0 || Fail("libraries listed without \"LibR\"");
  }
  if (table.payload.size % 12) return Fail("\"LibR\" size not a multiple of 12");
  package->instanceCount = static_cast<uint32_t>(table.payload.size / 12);
  package->instances = package->instanceCount ? new FEInstance[package->instanceCount] : nullptr;
  for (uint32_t i = 0; i < package->instanceCount; ++i) {
    const size_t at = size_t{i} * 12;
    package->instances[i] = {table.payload.Word(at), table.payload.Word(at + 4), table.payload.Word(at + 8)};
  }
  return true;
}

bool Reader::ReadResources(Span section) {
  Chunk container;
  if (!findChunk(section, kRes, &container)) return Fail("no \"Res\" container");
  Chunk names{}, requests{};
  int seen = 0;
  if (!forChunks(container.payload, [&](const Chunk& chunk) {
        (seen == 0 ? names : requests) = chunk;
        // Only the first two chunks are looked at, and they must be the names and then the
        // requests; what follows in the container is ignored.
        return ++seen < 2;
      }))
    return Fail("resource chunk past its container");
  if (seen < 1 || names.tag != kRsNm) return Fail("\"Res\" does not begin with \"RsNm\"");
  if (seen < 2 || requests.tag != kRsRq) return Fail("\"RsNm\" not followed by \"RsRq\"");
  const Span& r = requests.payload;
  if (!r.Has(0, 4)) return Fail("\"RsRq\" too short");
  const uint32_t count = r.Word(0);
  // A request takes 24 bytes after the leading count, so a payload of 52 bytes carries at most
  // two.
  if (count > (r.size - 4) / 24) return Fail("\"RsRq\" count past its chunk");
  package->resourceNamesSize = static_cast<uint32_t>(names.payload.size);
  package->resourceNames = new char[names.payload.size + 1];
  if (names.payload.size) std::memcpy(package->resourceNames, names.payload.data, names.payload.size);
  package->resourceNames[names.payload.size] = '\0';
  if (count == 0) return true;
  package->requests = new FEResourceRequest[count];
  package->requestCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 4 + size_t{i} * 24;
    const uint32_t nameOffset = r.Word(at + 4);
    // Checked against the image's span, which demands a terminator inside the block. The pointer
    // stored below goes into the package's copy, so it stays valid after the image is gone.
    if (!names.payload.Text(nameOffset)) return Fail("\"RsRq\" name offset outside \"RsNm\"");
    FEResourceRequest& request = package->requests[i];
    request.word0 = r.Word(at);
    request.name = package->resourceNames + nameOffset;
    request.word2 = r.Word(at + 8);
    request.word3 = r.Word(at + 12);
    // The handles start with the image's values and stay that way if there is no host to fill
    // them.
    request.handleA = r.Word(at + 16);
    request.handleB = r.Word(at + 20);
  }
  return true;
}

bool Reader::KindBlockSize(uint32_t kind, uint32_t* size) {
  // The table is a run of 8-byte pairs, kind and block size, and the first match decides. Without
  // a "TypS" chunk it is empty, so an object of any kind but 0 is refused.
  for (size_t at = 0; at + 8 <= kinds.size; at += 8) {
    if (kinds.Word(at) != kind) continue;
    *size = kinds.Word(at + 4);
    // The lower bound keeps the base properties inside the block; the upper one limits what an
    // image can make the reader allocate.
    if (*size < FEPROPERTY_BASE_WORDS * 4 || *size > kMaxBlock) return Fail("kind block size out of range");
    return true;
  }
  return Fail("object kind not listed in \"TypS\"");
}

// Replaces the placeholder with a copy of a library object. The placeholder's id selects the
// "LibR" entry, which names the library by hash and the object in it by id. The clone takes over
// the placeholder's name, id and resource index, so the package finds it under its own identity
// rather than the library's.
bool Reader::ReadInstance(FEObject* placeholder) {
  const FEInstance* entry = nullptr;
  for (uint32_t i = 0; i < package->instanceCount && !entry; ++i)
    if (package->instances[i].instanceId == placeholder->id) entry = &package->instances[i];
  if (!entry) return Fail("instance not in \"LibR\"");
  bool referenced = false;
  // Being loaded in the engine isn't enough: the library must also be among this package's
  // references, because only those are counted as used when Read finishes.
  for (const FEListNode* reference = package->libraryRefs.head; reference; reference = reference->next)
    referenced = referenced || reference->nameHash == entry->libraryHash;
  FEPackage* library = referenced ? engine->FindLibrary(entry->libraryHash) : nullptr;
  if (!library) return Fail("instance of a library the package does not list");
  const FEObject* source = library->FindObjectById(entry->objectId);
  if (!source) return Fail("instance of an unknown library object");
  FEObject* clone = source->Clone(true);
  clone->SetName(placeholder->name);
  clone->nameHash = placeholder->nameHash;
  clone->id = placeholder->id;
  // Flags are merged, so bits set on either side survive, FEOBJ_INSTANCE from the placeholder
  // among them.
  clone->flags = placeholder->flags | source->flags;
  clone->resourceIndex = placeholder->resourceIndex;
  clone->handleA = placeholder->handleA;
  clone->handleB = placeholder->handleB;
  // Without a resource index of its own the instance keeps the library object's handles, and
  // ResolveResources passes over it for the same reason.
  if (placeholder->resourceIndex == FERESOURCE_NONE) {
    clone->handleA = source->handleA;
    clone->handleB = source->handleB;
  }
  // Deletes the placeholder, so everything needed from it has to be copied before this point. The
  // records that follow apply to the clone.
  objectOwner.reset(clone);
  object = clone;
  instanced = true;
  return true;
}

bool Reader::ReadStringRecord(const Record& record) {
  auto* text = dynamic_cast<FEString*>(object);
  if (!text) return true;
  const Span& p = record.payload;
  switch (record.tag) {
    case kSH:
      if (!p.Has(0, 4)) return Fail("\"SH\" too short");
      text->SetLabelHash(p.Word(0));
      return true;
    case kSL: {
      const char* label = p.Text(0);
      if (!label) return Fail("\"SL\" text unterminated");
      // The label is checked even when names aren't kept, so the same image is accepted or refused
      // whatever the setting.
      if (keepObjectNames) text->SetLabel(label);
      return true;
    }
    case kSb:
      if (!p.Has(0, 4)) return Fail("\"Sb\" too short");
      if (p.Word(0) > kMaxWideCapacity) return Fail("\"Sb\" capacity too large");
      text->wide.Reserve(p.Word(0));
      return true;
    case kSt: {
      size_t n = 0;
      while (p.Has(n * 2, 2) && le16(p.data + n * 2)) ++n;
      // The loop stops either at a zero unit or at the end of the payload, and only the first
      // leaves two readable bytes at n. Bytes 48 00 69 00 00 00 give n = 2, and three units are
      // copied with the terminator.
      if (!p.Has(n * 2, 2)) return Fail("\"St\" text unterminated");
      std::unique_ptr<uint16_t[]> wide(new uint16_t[n + 1]);
      for (size_t i = 0; i <= n; ++i) wide[i] = le16(p.data + i * 2);
      text->wide.Assign(wide.get());
      return true;
    }
    case kSj:
    case kSl:
    case kSw:
      if (!p.Has(0, 4)) return Fail("string layout record too short");
      // The three layout words are stored by tag: "Sj" in 0, "Sl" in 1 and "Sw" in 2.
      text->layout[record.tag == kSj ? 0 : record.tag == kSl ? 1 : 2] = p.Word(0);
      return true;
    default: return true;
  }
}

bool Reader::ReadObjectData(Span payload) {
  return ForRecords(payload, [&](const Record& record) {
    const Span& p = record.payload;
    if (record.tag == kOt) {
      if (object) return Fail("second \"Ot\" in one object");
      if (!p.Has(0, 4)) return Fail("\"Ot\" too short");
      const uint32_t kind = p.Word(0);
      // Kind 0 leaves object null. The object's remaining records and chunks are then skipped and
      // nothing is added to the package.
      if (kind == 0) return true;
      uint32_t size = 0;
      if (!KindBlockSize(kind, &size)) return false;
      objectOwner.reset(FEPackageReader::CreateObject(kind, size));
      object = objectOwner.get();
      return true;
    }
    // Records that come before "Ot" have no object to go to and are ignored.
    if (!object) return true;
    switch (record.tag) {
      case kOn: {
        const char* name = p.Text(0);
        if (!name) return Fail("\"On\" name unterminated");
        if (keepObjectNames) object->SetName(name);
        return true;
      }
      case kOP: {
        // Three words and a 16-bit resource index make the 14 bytes.
        if (!p.Has(0, 14)) return Fail("\"OP\" too short");
        object->id = p.Word(0);
        object->nameHash = p.Word(4);
        object->flags = p.Word(8);
        object->resourceIndex = le16(p.data + 12);
        // Requests are read before objects, so the index can be checked here. FERESOURCE_NONE is
        // let through as an object without a resource.
        if (object->resourceIndex != FERESOURCE_NONE && object->resourceIndex >= package->requestCount)
          return Fail("resource index past the requests");
        if (object->flags & FEOBJ_INSTANCE) {
          // The clone keeps FEOBJ_INSTANCE, so a second "OP" carrying the flag would otherwise
          // clone again and throw away what has been read into the first clone.
          if (instanced) return Fail("object instanced twice");
          return ReadInstance(object);
        }
        return true;
      }
      case kPA: {
        if (!p.Has(0, 4)) return Fail("\"PA\" too short");
        const uint32_t parentId = p.Word(0);
        if (parentId == object->id) return Fail("object is its own parent");
        // The search covers only objects already added by FinishObject, so a group has to come
        // before its children in the image.
        FEObject* found =
            cachedParent && cachedParent->id == parentId ? cachedParent : package->FindObjectById(parentId);
        auto* group = found && found->kind == FE_GROUP ? dynamic_cast<FEGroup*>(found) : nullptr;
        if (!group) return Fail("parent is not a group of the package");
        parent = cachedParent = group;
        return true;
      }
      case kSA: {
        // Only whole words are copied: 18 bytes of data fill 4 words and the last 2 bytes are
        // ignored. Data shorter than the block leaves the rest of it as it was.
        const size_t words = p.size / 4;
        if (words * 4 > object->propsSize) return Fail("\"SA\" past the property block");
        if (words) std::memcpy(object->props, p.data, words * 4);
        return true;
      }
      case kIf:
        if (auto* image = dynamic_cast<FEImage*>(object)) {
          if (!p.Has(0, 4)) return Fail("\"If\" too short");
          image->extra = p.Word(0);
        }
        return true;
      default:
        return object->kind == FE_STRING ? ReadStringRecord(record) : true;
    }
  });
}

// "Mi" opens a response, "MC" sets its number of commands, and each "Ri" starts the next command,
// which "Ru", "Rs" and "Rt" then complete. nextCommand is one past the command being filled, hence
// the - 1 below: after the first "Ri" it is 1 and an "Rs" goes to command 0.
bool Reader::ReadResponses(Span payload, FEList& responses, bool editing) {
  FEMessageResponse* response = nullptr;
  uint32_t nextCommand = 0;
  const size_t chunkSize = payload.size;
  return ForRecords(payload, [&](const Record& record) {
    const Span& p = record.payload;
    if (record.tag == kMi) {
      if (!p.Has(0, 4)) return Fail("\"Mi\" too short");
      const uint32_t id = p.Word(0);
      // On an instance, a response the library object already has is emptied and refilled, so the
      // package's version replaces it. Without editing, a repeated id adds a second response.
      response = editing ? FEFindResponse(responses, id) : nullptr;
      if (response) {
        response->Resize(0);
      } else {
        response = new FEMessageResponse;
        response->messageId = id;
        responses.Append(response);
      }
      nextCommand = 0;
      return true;
    }
    // Unknown tags are passed over before the check for an open response, so they do no harm even
    // ahead of the first "Mi".
    if (record.tag != kMC && record.tag != kRi && record.tag != kRu && record.tag != kRs && record.tag != kRt)
      return true;
    if (!response) return Fail("response record before \"Mi\"");
    // Handled before the 4-byte check below, because a short text such as "ab" with its terminator
    // is only 3 bytes long.
    if (record.tag == kRs) {
      const char* text = p.Text(0);
      if (!text) return Fail("\"Rs\" text unterminated");
      if (nextCommand == 0) return Fail("command record before \"Ri\"");
      if (!response->SetText(nextCommand - 1, text)) return Fail("no memory for an \"Rs\" text");
      return true;
    }
    if (!p.Has(0, 4)) return Fail("response record too short");
    const uint32_t value = p.Word(0);
    switch (record.tag) {
      case kMC:
        // A command needs at least an "Ri" record, 4 bytes of header and 4 of value, so an 80-byte
        // chunk can hold 10 at most. The limit stops a false count before it turns into a large
        // allocation.
        if (value > chunkSize / 8) return Fail("\"MC\" count past its chunk");
        // Starting over matters when the list shrinks: a stale index could point past its new end.
        nextCommand = 0;
        if (!response->Resize(value)) return Fail("no memory for the \"MC\" commands");
        return true;
      case kRi:
        if (nextCommand >= response->count) return Fail("\"Ri\" past the \"MC\" count");
        response->commands[nextCommand++].code = value;
        return true;
      default:
        if (nextCommand == 0) return Fail("command record before \"Ri\"");
        if (record.tag == kRu) response->commands[nextCommand - 1].param = value;
        else response->commands[nextCommand - 1].target = static_cast<int32_t>(value);
        return true;
    }
  });
}

bool Reader::ReadTrackRecord(const Record& record) {
  const Span& p = record.payload;
  if (!track) return Fail("track record without a track");
  switch (record.tag) {
    case kTt:
      if (!p.Has(0, 1)) return Fail("\"Tt\" too short");
      track->interpolation = p.data[0];
      return true;
    case kTa:
      if (!p.Has(0, 1)) return Fail("\"Ta\" too short");
      track->timeMode = p.data[0];
      return true;
    case kTo:
      if (!p.Has(0, 1)) return Fail("\"To\" too short");
      // The value may not run over the end of the block at its new place, so the check uses the
      // size the track already has.
      if (!TrackFits(p.data[0], track->valueSize)) return Fail("\"To\" offset past the property block");
      track->offset = p.data[0];
      return true;
    case kTb:
      if (p.size != 4 + size_t{track->valueSize}) return Fail("\"Tb\" not 4 + the value size");
      track->base.time = static_cast<int32_t>(p.Word(0));
      std::memcpy(track->base.value, p.data + 4, track->valueSize);
      return true;
    case kKd: {
      const size_t stride = 4 + size_t{track->valueSize};
      if (p.size % stride) return Fail("\"Kd\" records not 4 + the value size");
      // A borrowed list is exchanged for an empty one before keys are appended, so an instance's
      // keys don't end up in the list it shares.
      if (track->keys.borrowed) track->keys = FEKeyList{};
      for (size_t at = 0; at < p.size; at += stride) {
        // The first record is the track's base and the rest become keys. With 4-byte values the
        // stride is 8, so 24 bytes give the base and two keys.
        if (at == 0) {
          track->base.time = static_cast<int32_t>(p.Word(0));
          std::memcpy(track->base.value, p.data + 4, track->valueSize);
          continue;
        }
        auto* key = new FEKey;
        key->time = static_cast<int32_t>(p.Word(at));
        std::memcpy(key->value, p.data + at + 4, track->valueSize);
        track->keys.Append(key);
      }
      return true;
    }
    default: return true;
  }
}

bool Reader::ReadScript(Span payload) {
  const size_t chunkSize = payload.size;
  return ForRecords(payload, [&](const Record& record) {
    const Span& p = record.payload;
    switch (record.tag) {
      case kSn: {
        const char* name = p.Text(0);
        if (!name) return Fail("\"Sn\" name unterminated");
        script = new FEScript;
        // The name is passed on only when script names are kept; it must be terminated either way.
        script->SetScriptName(keepScriptNames ? name : nullptr);
        object->scripts.Append(script);
        nextTrack = 0;
        track = nullptr;
        return true;
      }
      case kSI:
        if (!p.Has(0, 4)) return Fail("\"SI\" too short");
        script = object->FindScript(p.Word(0));
        if (!script) return Fail("\"SI\" names no script of the object");
        // The existing tracks count as filled, so an "FI" straight after "SI" is refused. Edits to
        // a chosen script go through "Ti".
        nextTrack = script->trackCount;
        track = nullptr;
        return true;
      case kSh: {
        if (!p.Has(0, 16)) return Fail("\"Sh\" too short");
        // A track needs an "FI" record of 4 + 8 bytes, so a chunk of 120 bytes can describe 10 at
        // most.
        if (p.Word(12) > chunkSize / 12) return Fail("\"Sh\" track count past its chunk");
        // A header without a preceding "Sn" opens a script that has no name.
        if (!script) {
          script = new FEScript;
          object->scripts.Append(script);
        }
        script->id = p.Word(0);
        script->length = p.Word(4);
        script->flags = p.Word(8);
        script->AllocateTracks(p.Word(12));
        nextTrack = 0;
        track = nullptr;
        return true;
      }
      default: break;
    }
    if (!script) return record.tag == kSl || record.tag == kSf || record.tag == kSc || record.tag == kFI ||
                                record.tag == kTi || record.tag == kEV
                            ? Fail("script record before the script")
                            : ReadTrackRecord(record);
    switch (record.tag) {
      case kSl:
      case kSf:
      case kSc:
        if (!p.Has(0, 4)) return Fail("script record too short");
        (record.tag == kSl ? script->length : record.tag == kSf ? script->flags : script->followingId) = p.Word(0);
        return true;
      case kFI: {
        if (!p.Has(0, 8)) return Fail("\"FI\" too short");
        if (nextTrack >= script->trackCount) return Fail("\"FI\" past the \"Sh\" track count");
        const uint8_t type = p.data[0], size = p.data[1];
        if (FEValueSize(type) == 0 || size != FEValueSize(type)) return Fail("\"FI\" value size not its type's");
        uint32_t bytes = 0;
        // "FI" carries no offset: tracks lie one after another in the property block, so the
        // offset is the sum of the sizes before it. After tracks of 16 and 4 bytes the third
        // starts at byte 20, word 5.
        for (uint32_t i = 0; i < nextTrack; ++i) bytes += script->tracks[i].valueSize;
        // The word offset is stored in 8 bits, so 255 is the highest that can be kept.
        if (bytes / 4 > 255 || !TrackFits(bytes / 4, size)) return Fail("\"FI\" track past the property block");
        track = &script->tracks[nextTrack++];
        track->valueType = type;
        track->valueSize = size;
        track->interpolation = p.data[2];
        track->timeMode = p.data[3];
        const uint32_t length = p.Word(4) & 0xFFFFFF;
        // The length is a signed 24-bit number. Moving it to the top of the word and back copies
        // its sign bit down, so 0xFFFFFF becomes -1.
        track->length = static_cast<int32_t>(length << 8) >> 8;
        track->offset = static_cast<uint8_t>(bytes / 4);
        return true;
      }
      case kTi: {
        if (!p.Has(0, 2)) return Fail("\"Ti\" too short");
        const uint16_t index = le16(p.data);
        uint8_t type = 0;
        if (index >= FEPROPERTY_COUNT || !FEPropertyType(object->kind, index, &type))
          return Fail("\"Ti\" names no property of the kind");
        const uint32_t offset = FEPROPERTY_OFFSETS[index];
        if (!TrackFits(offset, FEValueSize(type))) return Fail("\"Ti\" property past the property block");
        uint32_t at = 0;
        while (at < script->trackCount && script->tracks[at].offset < offset) ++at;
        if (at < script->trackCount && script->tracks[at].offset == offset) {
          // The track exists already, so it only becomes the current one and the records that
          // follow change it in place.
          track = &script->tracks[at];
          return true;
        }
        track = script->InsertTrack(at);
        track->valueType = type;
        track->valueSize = static_cast<uint8_t>(FEValueSize(type));
        track->interpolation = FEINTERP_LINEAR;
        track->timeMode = 0;
        track->length = static_cast<int32_t>((script->length & 0xFFFFFF) << 8) >> 8;
        track->offset = static_cast<uint8_t>(offset);
        // An insertion below nextTrack moves the filled tracks up by one, and the index has to
        // move with them.
        if (nextTrack > at) ++nextTrack;
        return true;
      }
      case kEV: {
        if (p.size % 12) return Fail("\"EV\" not a multiple of 12");
        const uint32_t count = static_cast<uint32_t>(p.size / 12);
        // Replaces the script's events rather than adding to them. They keep the image's order,
        // which should be by time because FireEvents stops at the first event past its range.
        script->ResizeEvents(count);
        for (uint32_t i = 0; i < count; ++i)
          script->events[i] = {p.Word(i * 12), static_cast<int32_t>(p.Word(i * 12 + 4)), p.Word(i * 12 + 8)};
        return true;
      }
      default: return ReadTrackRecord(record);
    }
  });
}

bool Reader::FinishObject() {
  // Links are resolved only now because a script may be followed by one that comes later in the
  // image.
  for (FEScript* s = FEFirst<FEScript>(object->scripts); s; s = FENext(s))
    if (s->followingId) s->following = object->FindScript(s->followingId);
  FEScript* init = object->FindScript(FESCRIPT_INIT);
  if (!init) return Fail("object without an \"Init\" script");
  object->current = init;
  init->time = 0;
  // A library's objects are left unevaluated. Their clones pass through here again when a package
  // that isn't a library takes them in.
  if (!asLibrary)
    for (uint32_t i = 0; i < init->trackCount; ++i) FETrack_Evaluate(init->tracks[i], 0, object->props);
  // Until here a refusal deletes the object; from here on the list it is appended to holds it.
  FEObject* finished = objectOwner.release();
  if (parent) parent->children.Append(finished);
  else package->objects.Append(finished);
  // The map has the room "Butn" announced. Buttons beyond that are still part of the package but
  // don't enter the map.
  if ((finished->flags & FEOBJ_BUTTON) && package->buttonMap.count < package->buttonMap.capacity)
    package->buttonMap.objects[package->buttonMap.count++] = finished;
  return true;
}

// Reads one object from its chunks: "ObjD" first, since it creates the object that responses and
// scripts are added to. The state is reset for each object, except cachedParent, which is meant to
// carry over.
bool Reader::ReadObject(Span payload) {
  objectOwner.reset();
  object = nullptr;
  parent = nullptr;
  instanced = false;
  script = nullptr;
  track = nullptr;
  nextTrack = 0;
  bool first = true;
  bool ok = true;
  if (!forChunks(payload, [&](const Chunk& chunk) {
        if (first && chunk.tag != kObjD) {
          ok = Fail("object chunk does not begin with \"ObjD\"");
          return false;
        }
        if (chunk.tag == kObjD) {
          if (!first) ok = Fail("second \"ObjD\" in one object");
          else ok = ReadObjectData(chunk.payload);
        } else if (object && chunk.tag == kMsgR) {
          ok = ReadResponses(chunk.payload, object->responses, instanced);
        } else if (object && chunk.tag == kScrp) {
          // On a new object each "Scrp" chunk starts without a script, so an "Sh" creates one. On
          // an instance the script chosen by an earlier chunk stays current.
          if (!instanced) script = nullptr;
          ok = ReadScript(chunk.payload);
        }
        first = false;
        return ok;
      }))
    return Fail("object record past its object chunk");
  if (!ok) return false;
  return object ? FinishObject() : true;
}

bool Reader::ReadObjects(Span section) {
  Chunk container;
  if (!findChunk(section, kObj, &container)) return Fail("no \"Obj\" container");
  objectContainerSize = container.payload.size;
  bool inObjects = false;
  bool ok = true;
  if (!forChunks(container.payload, [&](const Chunk& chunk) {
        // "Butn" is recognised only ahead of the first object. Once one has been seen, the
        // remaining chunks are read as objects whatever their tag.
        if (!inObjects && chunk.tag != kObject) {
          if (chunk.tag == kButn) {
            if (!chunk.payload.Has(0, 4)) return ok = Fail("\"Butn\" too short");
            const uint32_t count = chunk.payload.Word(0);
            // An object takes at least its 8-byte chunk header, so the container's size limits how
            // many buttons it can hold.
            if (count > objectContainerSize / kChunkHeader) return ok = Fail("\"Butn\" count past its container");
            delete[] package->buttonMap.objects;
            package->buttonMap.objects = count ? new FEObject*[count]() : nullptr;
            package->buttonMap.capacity = count;
            package->buttonMap.count = 0;
          }
          return true;
        }
        inObjects = true;
        return ok = ReadObject(chunk.payload);
      }))
    return Fail("object chunk past its container");
  return ok;
}

// Fills the message table stored in the image. "Tc" sets the number of lists and each "Mt" fills
// the next one. Object ids are looked up in the package, so the objects must have been read first.
bool Reader::ReadTargets(Span payload) {
  const size_t chunkSize = payload.size;
  uint32_t next = 0;
  return ForRecords(payload, [&](const Record& record) {
    const Span& p = record.payload;
    if (record.tag == kTc) {
      if (!p.Has(0, 4)) return Fail("\"Tc\" too short");
      if (p.Word(0) > chunkSize / 8) return Fail("\"Tc\" count past its chunk");
      package->FreeTargets();
      package->targetCount = p.Word(0);
      package->targets = package->targetCount ? new FEMsgTargetList[package->targetCount] : nullptr;
      next = 0;
      return true;
    }
    if (record.tag != kMt) return true;
    if (p.size < 4) return Fail("\"Mt\" under 4 bytes");
    if (next >= package->targetCount) return Fail("\"Mt\" past the \"Tc\" count");
    FEMsgTargetList& entry = package->targets[next++];
    entry.messageId = p.Word(0);
    // The first word is the message id and the rest are object ids: a 16-byte payload names 3
    // objects.
    entry.count = entry.capacity = static_cast<uint32_t>(p.size / 4 - 1);
    entry.objects = entry.count ? new FEObject*[entry.count]() : nullptr;
    for (uint32_t i = 0; i < entry.count; ++i) entry.objects[i] = package->FindObjectById(p.Word(4 + size_t{i} * 4));
    return true;
  });
}

bool Reader::ResolveResources() {
  package->flags = static_cast<uint8_t>((package->flags & ~FEPKG_LIBRARY) | (asLibrary ? FEPKG_LIBRARY : 0));
  // The library flag is set before this call, so the host can already see which sort of package it
  // is resolving for.
  if (host && !host->ResolveResources(package.get(), package->requestCount, package->requests))
    return Fail("the host refused the resources");
  FEVisitObjects(package->objects, [&](FEObject* o) {
    if (o->resourceIndex != FERESOURCE_NONE && o->kind != FE_GROUP && o->kind != FE_CODE_LIST &&
        o->resourceIndex < package->requestCount) {
      // The host answers per request; its handles are copied to the objects here, including those
      // inside groups. Groups and code lists keep the handles they have.
      o->handleA = package->requests[o->resourceIndex].handleA;
      o->handleB = package->requests[o->resourceIndex].handleB;
    }
    return true;
  });
  return true;
}

FEPackage* Reader::Read(Span image) {
  if (!image.data || !image.Has(0, 8) || image.Word(0) != kMagic) {
    Fail("wrong magic");
    return nullptr;
  }
  const size_t sectionSize = image.Word(4);
  if (!image.Has(8, sectionSize)) {
    Fail("chunk section past the image");
    return nullptr;
  }
  const Span section{image.data + 8, sectionSize};
  if (!ReadHeader(section)) return nullptr;
  // Checks the whole run once, so that the searches below can't take a broken section for one
  // without the chunk.
  if (!forChunks(section, [](const Chunk&) { return true; })) {
    Fail("chunk past the chunk section");
    return nullptr;
  }
  Chunk typeTable;
  if (findChunk(section, kTypS, &typeTable)) kinds = typeTable.payload;
  if (engine->readDepth > FENGINE_MAX_LIBRARY_DEPTH) {
    Fail("libraries nested deeper than 16");
    return nullptr;
  }
  ++engine->readDepth;
  // The count is remembered so that the list is restored on success and on failure alike.
  const uint32_t stackMark = engine->readingCount;
  if (package->identity != FENAME_NONE) engine->reading[engine->readingCount++] = package->identity;
  // Stops at the first step that refuses. The order is needed: instances rely on the library list,
  // objects on the instance table and the requests, and targets on the finished objects.
  const bool ok = ReadLibraries(section) && ReadInstances(section) && ReadResources(section) &&
                  ReadObjects(section) && [&] {
                    Chunk own;
                    return !findChunk(section, kPkgR, &own) || ReadResponses(own.payload, package->responses, false);
                  }() && [&] {
                    Chunk targets;
                    return !findChunk(section, kTarg, &targets) || ReadTargets(targets.payload);
                  }() && ResolveResources();
  engine->readingCount = stackMark;
  --engine->readDepth;
  objectOwner.reset();
  if (!ok) return nullptr;
  // Uses are counted only after the whole read has succeeded, so a refused package leaves its
  // libraries' counts as they were.
  for (const FEListNode* reference = package->libraryRefs.head; reference; reference = reference->next)
    if (FEPackage* library = engine->FindLibrary(reference->nameHash)) ++library->priority;
  return package.release();
}

}  // namespace

// Returns a package that the caller owns, or null when it is refused. A null image is given size 0
// and is refused at the magic check.
FEPackage* FEPackageReader::Load(const void* image, size_t size, FEngCallbackInterface* host, FEngine* engine,
                                 bool keepObjectNames, bool keepScriptNames, bool asLibrary) {
  if (!engine) return nullptr;
  Reader reader(host, engine, keepObjectNames, keepScriptNames, asLibrary);
  return reader.Read(Span{static_cast<const uint8_t*>(image), image ? size : 0});
}
