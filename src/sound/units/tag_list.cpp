/*
 * Walks a tag list one item per call: the reader checks each length against the list's size before
 * it reads, and leaves its position after the item for the next call.
 */
#include "sound/units/tag_list.h"

#include "sound/units/units.h"

SndTagStep SndTagReader::Next(SndTag* tag, const char** error) {
  *tag = SndTag{};
  for (;;) {
    if (at_ >= size_) {
      *error = "the tag list runs past its bytes";
      return SndTagStep::kError;
    }
    tag->tag = bytes_[at_++];
    if (tag->tag == 0xFC || tag->tag == 0xFD) continue;
    if (tag->tag == 0xFE || tag->tag == 0xFF) return SndTagStep::kMarker;
    break;
  }
  if (at_ >= size_) {
    *error = "a tag's length lies past its bytes";
    return SndTagStep::kError;
  }
  uint32_t length = bytes_[at_++];
  if (length == 0xFF) {
    if (uint64_t{at_} + 4 > size_) {
      *error = "a tag's length lies past its bytes";
      return SndTagStep::kError;
    }
    length = static_cast<uint32_t>(SND_readbigendian(bytes_ + at_, 4));
    at_ += 4;
  }
  // Added in 64 bits: at offset 10 a length of 0xFFFFFFFF would wrap to 9 in 32 bits and pass the
  // check.
  if (uint64_t{at_} + length > size_) {
    *error = "a tag's value lies past its bytes";
    return SndTagStep::kError;
  }
  tag->length = length;
  tag->at = at_;
  tag->value = length >= 1 && length <= 4 ? SND_readbigendian(bytes_ + at_, static_cast<int>(length)) : 0;
  at_ += length;
  return SndTagStep::kTag;
}
