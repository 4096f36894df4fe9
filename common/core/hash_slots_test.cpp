#include "common/core/hash_slots.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace common {
namespace {

TEST(HashSlotsTest, AgreesWithAStandardMapAcrossGrowth) {
  // Random hashes, small consecutive ones, and hashes that differ only in
  // their top bits (the bits that pick the slot) mixed, so that runs of
  // taken slots form and the table doubles many times.
  HashSlots slots;
  std::unordered_map<uint64_t, uint32_t> model;
  std::mt19937_64 random(7);
  for (uint32_t step = 0; step < 200000; ++step) {
    uint64_t hash;
    switch (step % 3) {
      case 0: hash = random(); break;
      case 1: hash = 2 + step % 5000; break;
      default: hash = (random() % 4000) << 52; break;
    }
    if (hash == 0) continue;  // kept as 1, shown below
    if (random() % 2) {
      uint32_t& value = slots.FindOrAdd(hash, step);
      model.try_emplace(hash, step);
      value += 1;
      model[hash] += 1;
    } else {
      const uint32_t* found = slots.Find(hash);
      const auto expected = model.find(hash);
      ASSERT_EQ(found != nullptr, expected != model.end()) << step;
      if (found != nullptr) {
        ASSERT_EQ(*found, expected->second) << step;
      }
    }
  }
  EXPECT_EQ(slots.size(), model.size());
  for (const auto& [hash, value] : model) {
    ASSERT_NE(slots.Find(hash), nullptr);
    EXPECT_EQ(*slots.Find(hash), value);
  }
}

TEST(HashSlotsTest, HashZeroSharesTheValueOfOne) {
  HashSlots slots;
  EXPECT_EQ(slots.Find(0), nullptr);
  slots.FindOrAdd(0, 5);
  ASSERT_NE(slots.Find(1), nullptr);
  EXPECT_EQ(*slots.Find(1), 5u);
  EXPECT_EQ(slots.FindOrAdd(1, 9), 5u);
  EXPECT_EQ(slots.size(), 1u);
}

TEST(HashSlotsTest, ReserveAndClearKeepWhatTheySay) {
  HashSlots slots;
  slots.FindOrAdd(42, 1);
  slots.Reserve(100000);  // places the key anew
  ASSERT_NE(slots.Find(42), nullptr);
  EXPECT_EQ(*slots.Find(42), 1u);
  slots.Clear();
  EXPECT_EQ(slots.size(), 0u);
  EXPECT_EQ(slots.Find(42), nullptr);
  slots.FindOrAdd(42, 2);  // usable again after a clear
  EXPECT_EQ(*slots.Find(42), 2u);
}

}  // namespace
}  // namespace common
