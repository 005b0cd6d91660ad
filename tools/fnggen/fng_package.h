#pragma once
// fnggen: front-end packages (".fng") from a text source, and back.
//
// The package model below mirrors what an image holds; FngWrite lays it out
// chunk by chunk, FngRead takes an image fnggen wrote back into the model
// (for --dump), and the text form names every part of it:
//
//   package "two.fng"            the package name; source "C:two" the second
//                                header string (default "C:" + the name)
//   version 0x20000              header words: version, word20, word24, word28, word36
//   kind 5 68                    a "TypS" entry (others are added for the kinds used)
//   library "lib"                a "LibL" name
//   instance 9 "lib" 100         a "LibR" entry: instance id, library (name or 0xHASH), object id
//   resource "tex.fsh" 1 2 3     a "RsRq" entry: name, words 0, 2, 3 (handles: "handles A B")
//   buttons 2                    the "Butn" count
//   object 1 Image "Title"       an object: id, kind (name or number), optional name
//     hash 0x1234 / flags 0x10000000 / resource 0 / parent 7 / image 3
//     props 255 255 255 255 0.0 1.5 ...   property words ("x.y" floats, else integers)
//     label "Hi" / labelhash 0x12 / capacity 32 / text "Hi" / layout 1 2 3   (strings)
//     script "Init" length 100 flags 1 next "Loop"   (or id 0x...)
//       track Color interp 1 mode 0 length 100     (or: track offset 21 type 1; "byindex" uses "Ti")
//         key 0 255 255 255 255      the first key is the base key
//       event 0x1234 -1 50           message, target, time
//     response 0x1234              message id (or "Name", hashed)
//       command 1 0x5678 -4        code, parameter (or "text"), target
//   packageresponse 0x1234       the package's own responses, commands as above
//   target 0x1234 1 2 3          a "Targ" entry: message, object ids
//
// "#" starts a comment. Ids and hashes may be given as "Name", meaning the
// name's hash. An object without an "Init" script gets an empty one (an
// instance of a library object takes the library's scripts).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fnggen {

// The engine's case-folded name hash (start -1, hash * 33 + byte).
uint32_t FngHash(const std::string& name);

struct FngKey {
  int32_t time = 0;
  std::array<uint32_t, 4> words{};
};

struct FngTrack {
  uint8_t type = 2;
  uint8_t interpolation = 1;
  uint8_t timeMode = 0;
  uint32_t length = 0;
  uint32_t offset = 0;      // words into the property block
  bool byIndex = false;     // written as "Ti" (property index) instead of "FI"
  uint16_t propertyIndex = 0;
  std::vector<FngKey> keys;  // keys[0] is the base key
};

struct FngEvent {
  uint32_t message = 0;
  int32_t target = 0;
  uint32_t time = 0;
};

struct FngScript {
  std::string name;  // empty: none written
  uint32_t id = 0;
  uint32_t length = 0;
  uint32_t flags = 0;
  uint32_t following = 0;
  std::vector<FngTrack> tracks;
  std::vector<FngEvent> events;
};

struct FngCommand {
  uint32_t code = 0;
  uint32_t param = 0;
  std::optional<std::string> text;
  int32_t target = 0;
};

struct FngResponse {
  uint32_t message = 0;
  std::vector<FngCommand> commands;
};

struct FngObject {
  uint32_t kind = 1;
  std::string name;
  uint32_t id = 0;
  std::optional<uint32_t> hash;  // none: the name's hash
  uint32_t flags = 0;
  uint16_t resource = 0xFFFF;
  uint32_t parent = 0;
  std::vector<uint32_t> props;
  std::optional<uint32_t> image;
  std::optional<uint32_t> labelHash;
  std::optional<std::string> label;
  std::optional<uint32_t> capacity;
  std::optional<std::u16string> text;
  std::optional<std::array<uint32_t, 3>> layout;
  std::vector<FngResponse> responses;
  std::vector<FngScript> scripts;
};

struct FngRequest {
  std::string name;
  uint32_t word0 = 0, word2 = 0, word3 = 0, handleA = 0, handleB = 0;
};

struct FngInstance {
  uint32_t instance = 0, library = 0, object = 0;
};

struct FngTarget {
  uint32_t message = 0;
  std::vector<uint32_t> objects;
};

struct FngPackage {
  std::string name;
  std::optional<std::string> source;
  std::array<uint32_t, 5> header{0x20000, 0, 0, 0, 0};  // version, words 20, 24, 28, 36
  std::vector<std::pair<uint32_t, uint32_t>> kinds;     // explicit "TypS" entries
  std::vector<std::string> libraries;
  std::vector<FngInstance> instances;
  std::vector<FngRequest> requests;
  std::optional<uint32_t> buttons;
  std::vector<FngObject> objects;
  std::vector<FngResponse> packageResponses;
  std::vector<FngTarget> targets;
};

// The property block size fnggen lists for a kind (its properties' sizes).
uint32_t FngKindSize(uint32_t kind);
// Bytes of a property value type.
uint32_t FngValueSize(uint32_t type);
// A kind's property by index 0-10: its value type and its word offset.
bool FngPropertyType(uint32_t kind, uint32_t index, uint8_t* type);
uint32_t FngPropertyOffset(uint32_t index);
// Property names of the text form ("Color" ... "Frame"), by index and back.
const char* FngPropertyName(uint32_t kind, uint32_t index);
bool FngPropertyIndex(uint32_t kind, const std::string& name, uint32_t* index);

// The image; objects without "Init" get an empty one, kinds used and not
// listed get their size.
std::vector<uint8_t> FngWrite(const FngPackage& package);
bool FngParse(const std::string& text, FngPackage* out, std::string* error);
std::string FngPrint(const FngPackage& package);
// Reads an image laid out as FngWrite lays it out; false with a message for
// anything else.
bool FngRead(const std::vector<uint8_t>& image, FngPackage* out, std::string* error);
// Text to image in one call.
bool FngCompile(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace fnggen
