#ifndef BRIMVALE_KEYED_KEY_WALK_H_
#define BRIMVALE_KEYED_KEY_WALK_H_

// A bounded walk over an index, from the cursor a KFind, KLast, KNext or KPrev left in Buff, Key
// and Rec. Each Next moves that cursor one key with KNext (or KPrev, walking backward). The walk
// ends at the end of the index (Rec 0), after a step that leaves cursor, key and record as they
// were (a cursor that no longer moves would repeat its key for ever), and after as many keys as
// the index's blocks have slots: a damaged leaf chain that circles among equal keys looks sound
// step by step, and no index holds more keys than that.
//
//   KeyWalk walk(index, buff, key, rec, orb);
//   for (; walk.Valid(); walk.Next()) { ... key, rec ... }
//   if (walk.Bounded()) ... the index is damaged ...

#include <cstdint>
#include <memory>
#include <string>

#include "logical/c_logical_file.h"

namespace brimvale {

class KeyWalk {
 public:
  enum class Direction { kForward, kBackward };

  // Buff, Key, Rec and Orb are the caller's and must outlive the walk.
  KeyWalk(std::shared_ptr<cLogicalFile> index, std::string& Buff, std::string& Key, int32_t& Rec,
          bool& Orb, Direction direction = Direction::kForward);

  // True while the cursor stands on a key the walk hands out.
  bool Valid();
  // The next key (or the previous one, walking backward). Errors of the step pass to the caller.
  void Next();
  // True once the walk ended on the slot bound rather than at the end or on a stuck cursor.
  bool Bounded() const { return bounded_; }

  // The most keys an index of LastRecord + 1 blocks can hold.
  static int64_t MostKeys(const cLogicalFile& index);

 private:
  std::shared_ptr<cLogicalFile> index_;
  std::string& buff_;
  std::string& key_;
  int32_t& rec_;
  bool& orb_;
  Direction direction_;
  int64_t most_keys_;
  int64_t handed_ = 0;
  bool stuck_ = false;
  bool bounded_ = false;
  std::string previous_buff_;
  std::string previous_key_;
};

// The leaf block a cursor stands in, or 0 when Buff holds no sound cursor.
int32_t CursorLeaf(const std::string& Buff);

}  // namespace brimvale

#endif  // BRIMVALE_KEYED_KEY_WALK_H_
