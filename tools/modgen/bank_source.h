#pragma once
// Animation banks and their index files from text, one statement a line,
// '#' starting a comment. A bank text:
//
//   bank NAME                     the "AnimationBank" record's name (once, first)
//   skeleton FILE                 the skeleton text whose bone names curves use
//   bones N                       or: a figure of N bones named by number
//   property NAME ID              an entry of the property-name table
//   anim NAME FRAMES              a key-frame animation of FRAMES frames (0 .. FRAMES-1)
//   curve BONE CHANNEL FORM ...   a curve of the animation above; CHANNEL is
//                                 rx ry rz (Euler degrees) or tx ty tz; FORM:
//                                   const V
//                                   sine AMPLITUDE PERIOD PHASE OFFSET   (period and phase in frames)
//                                   ramp FROM TO                         (linear over the frames)
//                                   reach FROM TO FRAMES                 (eased from FROM to TO over the
//                                                                         first FRAMES frames, then held)
//   format FORM                   how the animation above is stored: keyframes (the
//                                 default), delta4, delta8 or delta16 (delta streams of
//                                 rotations as quaternions and of translations), short
//                                 (16-bit keys: rotations carrying the translations)
//   fps N                         the animation above goes in a composite whose "FPS"
//                                 property is N (1 to 255); several channels always do
//   events NAME                   an event track
//   key TIME EVENT VALUE          a key of the track above: EVENT without the
//                                 "event." prefix, VALUE the float its handler reads
//
// A bone with rotation curves is written as Euler angles, one with
// translation curves as a translation; channels without a curve hold 0.
//
// An index text:
//
//   entries N                     the number of 24-byte entries (once, first)
//   entry I NAME                  entry I holds NAME (24 characters at most)
//   fill NAME                     every entry not named holds NAME

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modgen/skeleton_encoder.h"

namespace modgen::anim {

// Reads the text of a skeleton file the bank names; false with a message.
using SkeletonReader = std::function<bool(const std::string& file, std::string* text, std::string* error)>;

// The whole module file of a bank text (its section ".data"); false with a
// message naming the source and line.
bool BuildBankModule(std::string_view text, const std::string& source, const SkeletonReader& readSkeleton,
                     std::vector<uint8_t>* bytes, std::string* error);
// One animation of a bank text sampled at every frame: per frame and
// skeleton bone the six channel values (rx ry rz in degrees, tx ty tz), zero
// without a curve, and per bone whether it has rotation curves (without
// them the bone keeps its rest rotation) and translation curves (which
// stand for its rest offset).
struct BankPoseQuery {
  std::string animation;
  bool found = false;
  int frames = 0;
  std::vector<std::vector<std::array<float, 6>>> channels;
  std::vector<bool> rotated;
  std::vector<bool> translated;
};
// Reads the bank text as BuildBankModule does and samples every query; the
// skeleton's bones in their order. False with a message naming the source and line.
bool SampleBankAnimations(std::string_view text, const std::string& source, const SkeletonReader& readSkeleton,
                          std::vector<BankPoseQuery>* queries, std::vector<SkeletonBoneSource>* bones,
                          std::string* error);
// The index file of an index text.
bool BuildIndexFile(std::string_view text, const std::string& source, std::vector<uint8_t>* bytes,
                    std::string* error);

}  // namespace modgen::anim
