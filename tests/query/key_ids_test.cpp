/*
 * Checks that texts and pairs of ids get dense ids, counted from 0 in the order first seen, and
 * that interning a known key returns its old id.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "processor/query/key_ids.h"

using namespace tavlin::processor;

TEST(TextIds, FirstSeenOrderAndStableTexts) {
  TextIds ids;
  std::vector<std::string> texts;
  // The number at the end keeps the texts distinct, so each id must equal its index.
  for (int i = 0; i < 5000; ++i) texts.push_back(std::string(static_cast<size_t>(i % 40), 'x') + std::to_string(i));
  texts.push_back("");
  texts.push_back(std::string(100000, 'y'));  // longer than an arena block
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(ids.intern(texts[i]), i);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(ids.intern(texts[i]), i);
    EXPECT_EQ(ids.text(static_cast<uint32_t>(i)), texts[i]);
  }
  EXPECT_EQ(ids.size(), texts.size());
}

TEST(PairSet, MatchesAReferenceSetAcrossTheSwitchToHashing) {
  // Enough slots and ids that the bitmap gives way to the hash set midway.
  std::mt19937 rng(7);
  PairSet set;
  std::set<std::pair<uint32_t, uint32_t>> ref;
  PairIds ids;
  for (int i = 0; i < 300000; ++i) {
    uint32_t slot = rng() % 20000, id = rng() % (i < 150000 ? 100 : 50000);
    bool fresh = ref.insert({slot, id}).second;
    ASSERT_EQ(set.insert(slot, id), fresh) << i;
    uint32_t pid = ids.intern(slot, id);
    ASSERT_EQ(ids.first(pid), slot);
    ASSERT_EQ(ids.second(pid), id);
    ASSERT_EQ(ids.find(slot, id), pid);
  }
  EXPECT_EQ(ids.size(), ref.size());
  // Slots are drawn below 20000, so this pair was never interned and find reports UINT32_MAX.
  EXPECT_EQ(ids.find(20001, 0), UINT32_MAX);
}
