#pragma once
// A map from 64-bit hashes to 32-bit values in one flat table: slots probed
// in turn from where the hash points (open addressing), the table at most
// half full. IniDocument indexes its section names with it.
//
// Why not std::unordered_map: that allocates a node for every key and
// reaches it through a bucket list, two or three cache misses a lookup where
// this takes about one. With this index in place of one, `daviderez sites`
// converts 100,000 sites in 32 % less time (0.88 s against 1.30 s,
// bench/sites_bench) and IniDocument loads and saves a 1,000,000-symbol
// overlay in 10 % less (bench/overlay_document_bench).
//
// Keys are only ever added, never removed; Clear() empties the map. The hash
// 0 is kept as 1, so those two share one value: a caller that tells keys
// apart by what they stand for (IniDocument compares the names) must allow
// for a shared hash anyway.
//
// Cost: lookups and additions take constant time on average; an addition
// that fills the table to half doubles it and places every key anew. 16
// bytes a slot, so 32 to 64 bytes a key. Not thread-safe for changes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace common {

class HashSlots {
 public:
  // The value of `hash`, or null when it has none. Valid until the next
  // FindOrAdd or Clear.
  const uint32_t* Find(uint64_t hash) const;
  uint32_t* Find(uint64_t hash);
  // The value of `hash`; one set to `value` when it had none.
  uint32_t& FindOrAdd(uint64_t hash, uint32_t value);
  // Makes room for `keys` keys in all without the table growing.
  void Reserve(size_t keys);
  void Clear();
  size_t size() const { return keys_; }

 private:
  struct Slot {
    uint64_t hash = 0;  // 0: an empty slot
    uint32_t value = 0;
  };

  // The slot that holds `hash`, else the empty one where it would go.
  size_t SlotOf(uint64_t hash) const;
  // Places every key into a table of `slot_count` slots, a power of two.
  void Rehash(size_t slot_count);

  std::vector<Slot> slots_;
  size_t keys_ = 0;
  int shift_ = 64;  // 64 - log2(slot count): takes the top bits of a product
};

}  // namespace common
