/*
 * Finds a hash by walking the slots in turn from a computed start, wrapping at the end, until it
 * meets the hash or an empty slot. Lookups, additions and rehashing share that walk, which ends
 * because additions grow the table before it is over half full.
 */
#include "common/core/hash_slots.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace common {
namespace {

uint64_t Stored(uint64_t hash) { return hash == 0 ? 1 : hash; }

}  // namespace

size_t HashSlots::SlotOf(uint64_t hash) const {
  // The top bits of the hash times 2^64 / golden ratio: a hash that varies
  // only in a few bits still spreads over the table.
  const size_t mask = slots_.size() - 1;
  size_t slot = static_cast<size_t>((hash * 0x9E3779B97F4A7C15u) >> shift_);
  while (slots_[slot].hash != 0 && slots_[slot].hash != hash) slot = (slot + 1) & mask;
  return slot;
}

const uint32_t* HashSlots::Find(uint64_t hash) const {
  // Also covers a table without slots, where shift_ is 64, a shift C++ leaves undefined for 64-bit
  // values.
  if (keys_ == 0) return nullptr;
  const Slot& slot = slots_[SlotOf(Stored(hash))];
  return slot.hash == 0 ? nullptr : &slot.value;
}

uint32_t* HashSlots::Find(uint64_t hash) {
  return const_cast<uint32_t*>(std::as_const(*this).Find(hash));
}

uint32_t& HashSlots::FindOrAdd(uint64_t hash, uint32_t value) {
  // Runs before the lookup, so even a known hash can move the table: with 8 keys in 16 slots, 18 >
  // 16 doubles it.
  if (2 * (keys_ + 1) > slots_.size()) Rehash(std::max<size_t>(16, 2 * slots_.size()));
  hash = Stored(hash);
  Slot& slot = slots_[SlotOf(hash)];
  if (slot.hash == 0) {
    slot = {hash, value};
    ++keys_;
  }
  return slot.value;
}

void HashSlots::Reserve(size_t keys) {
  const size_t slot_count = std::bit_ceil(std::max<size_t>(16, 2 * keys));
  if (slot_count > slots_.size()) Rehash(slot_count);
}

void HashSlots::Clear() {
  slots_ = {};
  keys_ = 0;
  shift_ = 64;
}

void HashSlots::Rehash(size_t slot_count) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slot_count));
  shift_ = 64 - std::countr_zero(slot_count);
  for (const Slot& slot : old)
    if (slot.hash != 0) slots_[SlotOf(slot.hash)] = slot;
}

}  // namespace common
