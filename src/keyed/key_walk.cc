/*
 * Runs a bounded walk over the caller's own cursor. Next copies Buff, Key and Rec, steps with
 * KNext or KPrev, and marks the walk stuck when the step changed none of them. Valid then refuses
 * at Rec 0, when stuck, or once most_keys_ keys were handed. CursorLeaf reads the path entry at
 * the cursor's depth.
 */
#include "keyed/key_walk.h"

#include <utility>

#include "codec/host_formats.h"
#include "keyed/key_search.h"

namespace brimvale {

KeyWalk::KeyWalk(std::shared_ptr<cLogicalFile> index, std::string& Buff, std::string& Key,
                 int32_t& Rec, bool& Orb, Direction direction)
    : index_(std::move(index)),
      buff_(Buff),
      key_(Key),
      rec_(Rec),
      orb_(Orb),
      direction_(direction),
      most_keys_(index_ ? MostKeys(*index_) : 0) {}

int64_t KeyWalk::MostKeys(const cLogicalFile& index) {
  // The smallest slot size gives the most slots per block; 64 bits keep LastRecord + 1 from
  // overflowing.
  return (int64_t{index.LastRecord} + 1) * host_format::SlotsThatFit(host_format::kMinSlotSize);
}

bool KeyWalk::Valid() {
  if (stuck_ || bounded_ || rec_ == 0) return false;
  if (handed_ >= most_keys_) {
    bounded_ = true;
    return false;
  }
  return true;
}

void KeyWalk::Next() {
  ++handed_;
  previous_buff_ = buff_;  // reuses its storage from the second step on
  previous_key_ = key_;
  const int32_t previous_rec = rec_;
  if (direction_ == Direction::kForward) {
    KNext(index_, buff_, key_, rec_, orb_);
  } else {
    KPrev(index_, buff_, key_, rec_, orb_);
  }
  stuck_ = buff_ == previous_buff_ && key_ == previous_key_ && rec_ == previous_rec;
}

int32_t CursorLeaf(const std::string& Buff) {
  using namespace host_format;
  if (Buff.size() < static_cast<size_t>(kCursorLength)) return 0;
  const int32_t depth = Get1(Buff.data() + kCursorDepthPos - 1);
  if (!keyed::DepthFits(depth)) return 0;
  return Get2(Buff.data() + CursorPathPos(depth) - 1);
}

}  // namespace brimvale
