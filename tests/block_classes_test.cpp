// The vector classifier of 64-byte blocks against the portable one, byte by byte: every byte
// value in every position, and random blocks of the bytes grids are made of.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "convert/block_classes.h"

namespace tavrix {
namespace {

// Each mask is compared on its own, so a failure names the class whose bits differ instead of the
// whole struct.
void expect_same(const BlockMasks& a, const BlockMasks& b) {
  EXPECT_EQ(a.line_feeds, b.line_feeds);
  EXPECT_EQ(a.carriage_returns, b.carriage_returns);
  EXPECT_EQ(a.digits, b.digits);
  EXPECT_EQ(a.value_bytes, b.value_bytes);
  EXPECT_EQ(a.signs, b.signs);
  EXPECT_EQ(a.commas, b.commas);
  EXPECT_EQ(a.others, b.others);
}

TEST(BlockClasses, PortableClassifierKnowsEveryByte) {
  std::array<unsigned char, block_size> block{};
  // The pattern is 12 bytes long and `i % 12` stays in 0..11, so the string's terminating NUL
  // never gets into the block.
  for (int i = 0; i < block_size; ++i) block[i] = "1,-2\t+3 \r\n;x"[i % 12];
  const BlockMasks masks = classify_block_portable<false>(block.data());
  // Positions of "1,-2\t+3 \r\n;x" repeat every 12 bytes; check the first round.
  EXPECT_EQ(masks.digits & 0xFFF, 0b000001001001u);
  // Bit i of a mask stands for byte i of the block. So the digits '1', '2' and '3' at bytes 0, 3
  // and 6 give 0b1001001, and the '-' and '+' at bytes 2 and 5 give 0b100100.
  EXPECT_EQ(masks.signs & 0xFFF, 0b000000100100u);
  // Value bytes are the digits and the signs together: 0b1001001 | 0b100100 = 0b1101101.
  EXPECT_EQ(masks.value_bytes & 0xFFF, 0b000001101101u);
  EXPECT_EQ(masks.carriage_returns & 0xFFF, 0b000100000000u);
  EXPECT_EQ(masks.line_feeds & 0xFFF, 0b001000000000u);
  EXPECT_EQ(masks.commas & 0xFFF, 0b000000000010u);
  // The ';' and 'x' at bytes 10 and 11 belong to no class of their own, so they are others.
  EXPECT_EQ(masks.others & 0xFFF, 0b110000000000u);
  // The tab at byte 4 and the space at byte 7 are both blanks, while the comma at byte 1 has a
  // mask of its own.
  EXPECT_EQ(masks.blanks() & 0xFFF, 0b000010010000u);
}

TEST(BlockClasses, DecimalsAreValueBytesOnlyForFloats) {
  std::array<unsigned char, block_size> block{};
  for (int i = 0; i < block_size; ++i) block[i] = "1.5e-3,E "[i % 9];
  const BlockMasks integers = classify_block_portable<false>(block.data());
  const BlockMasks floats = classify_block_portable<true>(block.data());
  // For integers the '.', 'e' and 'E' at bytes 1, 3 and 7 are others. For floats they join the
  // value bytes, and only the comma and the space (bytes 6 and 8) are left out.
  EXPECT_EQ(integers.others & 0x1FF, 0b010001010u);
  EXPECT_EQ(floats.others & 0x1FF, 0u);
  EXPECT_EQ(floats.value_bytes & 0x1FF, 0b010111111u);
}

#if defined(__SSE2__)
TEST(BlockClasses, VectorClassifierAgreesWithPortable) {
  std::array<unsigned char, block_size> block{};
  for (int value = 0; value < 256; ++value) {
    // Each byte value is tried at each position, among '7's that are plain digits, for both the
    // integer and the float classifier.
    for (int position = 0; position < block_size; ++position) {
      block.fill('7');
      block[position] = static_cast<unsigned char>(value);
      expect_same(classify_block_sse2<false>(block.data()),
                  classify_block_portable<false>(block.data()));
      expect_same(classify_block_sse2<true>(block.data()),
                  classify_block_portable<true>(block.data()));
    }
  }
  // The fixed seed gives the same blocks on every run. Every fourth round fills the block with
  // arbitrary bytes; the other rounds draw from the alphabet, where `sizeof alphabet - 1` leaves
  // out its terminating NUL.
  std::mt19937 random(11);
  const char alphabet[] = "0123456789-+ ,\t\r\n\x1A.xeE";
  for (int round = 0; round < 20000; ++round) {
    for (auto& byte : block) {
      byte = round % 4 == 0
                 ? static_cast<unsigned char>(random())
                 : static_cast<unsigned char>(alphabet[random() % (sizeof alphabet - 1)]);
    }
    expect_same(classify_block_sse2<false>(block.data()),
                classify_block_portable<false>(block.data()));
    expect_same(classify_block_sse2<true>(block.data()),
                classify_block_portable<true>(block.data()));
  }
}
#endif

}  // namespace
}  // namespace tavrix
