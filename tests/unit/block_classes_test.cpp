// Each kernel's classifier of 64-byte blocks against a byte-by-byte one: every byte value in
// every position, and random blocks of the bytes grids are made of.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "scan/kernel_entries.h"

namespace tavrix {
namespace {

// Compares the eight masks one field at a time, so a failure names the mask that differs and not
// just the whole struct.
void expect_same(const BlockMasks& a, const BlockMasks& b) {
  EXPECT_EQ(a.line_feeds, b.line_feeds);
  EXPECT_EQ(a.carriage_returns, b.carriage_returns);
  EXPECT_EQ(a.digits, b.digits);
  EXPECT_EQ(a.value_bytes, b.value_bytes);
  EXPECT_EQ(a.signs, b.signs);
  EXPECT_EQ(a.commas, b.commas);
  EXPECT_EQ(a.others, b.others);
  EXPECT_EQ(a.tabs, b.tabs);
}

TEST(BlockClasses, PortableClassifierKnowsEveryByte) {
  std::array<unsigned char, block_size> block{};
  // The 12-byte pattern repeats five whole times and then four bytes more in the 64-byte block, so
  // the checks below look only at bits 0 to 11.
  for (int i = 0; i < block_size; ++i) block[i] = "1,-2\t+3 \r\n;x"[i % 12];
  const BlockMasks masks = kernels::portable::classify_block(block.data(), false);
  // Positions of "1,-2\t+3 \r\n;x" repeat every 12 bytes; check the first round.
  EXPECT_EQ(masks.digits & 0xFFF, 0b000001001001u);
  EXPECT_EQ(masks.signs & 0xFFF, 0b000000100100u);
  EXPECT_EQ(masks.value_bytes & 0xFFF, 0b000001101101u);
  EXPECT_EQ(masks.carriage_returns & 0xFFF, 0b000100000000u);
  EXPECT_EQ(masks.line_feeds & 0xFFF, 0b001000000000u);
  EXPECT_EQ(masks.commas & 0xFFF, 0b000000000010u);
  EXPECT_EQ(masks.others & 0xFFF, 0b110000000000u);
  // Bit 4 is the tab and bit 7 the space, so a tab shows in both blanks() and tabs.
  EXPECT_EQ(masks.blanks() & 0xFFF, 0b000010010000u);
  EXPECT_EQ(masks.tabs & 0xFFF, 0b000000010000u);
}

TEST(BlockClasses, DecimalsAreValueBytesOnlyForFloats) {
  std::array<unsigned char, block_size> block{};
  // In the 9-byte pattern, '.', 'e' and 'E' sit at bits 1, 3 and 7. Without decimals they count as
  // others (0b010001010). With decimals they join the digits and the sign as value bytes, leaving
  // out only the comma (bit 6) and the space (bit 8).
  for (int i = 0; i < block_size; ++i) block[i] = "1.5e-3,E "[i % 9];
  const BlockMasks integers = kernels::portable::classify_block(block.data(), false);
  const BlockMasks floats = kernels::portable::classify_block(block.data(), true);
  EXPECT_EQ(integers.others & 0x1FF, 0b010001010u);
  EXPECT_EQ(floats.others & 0x1FF, 0u);
  EXPECT_EQ(floats.value_bytes & 0x1FF, 0b010111111u);
}

// The masks as the grammar defines them, one byte at a time.
BlockMasks classify_bytewise(const unsigned char* p, bool decimals) {
  // The order of the tests matters: digits and signs win first. '.', 'e' and 'E' fall through to
  // others when decimals is false. A space is the one byte that sets no bit.
  BlockMasks masks{};
  for (int i = 0; i < block_size; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const unsigned char c = p[i];
    if (c >= '0' && c <= '9') {
      masks.digits |= bit;
      masks.value_bytes |= bit;
    } else if (c == '-' || c == '+') {
      masks.signs |= bit;
      masks.value_bytes |= bit;
    } else if (decimals && (c == '.' || c == 'e' || c == 'E')) {
      masks.value_bytes |= bit;
    } else if (c == '\n') {
      masks.line_feeds |= bit;
    } else if (c == '\r') {
      masks.carriage_returns |= bit;
    } else if (c == ',') {
      masks.commas |= bit;
    } else if (c == '\t') {
      masks.tabs |= bit;
    } else if (c != ' ') {
      masks.others |= bit;
    }
  }
  return masks;
}

class EveryKernel : public testing::TestWithParam<ScanKernel> {};

TEST_P(EveryKernel, ClassifiesAsTheGrammarDoes) {
  const ScanKernel kernel = GetParam();
  std::array<unsigned char, block_size> block{};
  for (int value = 0; value < 256; ++value) {
    for (int position = 0; position < block_size; ++position) {
      // A background of digits leaves the probe byte the only other class in the block. The loop
      // runs all 256 byte values at all 64 positions, in both modes.
      block.fill('7');
      block[position] = static_cast<unsigned char>(value);
      for (const bool decimals : {false, true}) {
        expect_same(classify_block_with(kernel, block.data(), decimals),
                    classify_bytewise(block.data(), decimals));
      }
    }
  }
  // The fixed seed keeps failures reproducible. Every fourth round is raw random bytes; the others
  // draw from the alphabet, leaving out its terminating NUL.
  std::mt19937 random(11);
  const char alphabet[] = "0123456789-+ ,\t\r\n\x1A.xeE";
  for (int round = 0; round < 20000; ++round) {
    for (auto& byte : block) {
      byte = round % 4 == 0
                 ? static_cast<unsigned char>(random())
                 : static_cast<unsigned char>(alphabet[random() % (sizeof alphabet - 1)]);
    }
    for (const bool decimals : {false, true}) {
      expect_same(classify_block_with(kernel, block.data(), decimals),
                  classify_bytewise(block.data(), decimals));
    }
  }
}

// The suite gets one instance per kernel that scan_kernels_here() lists, named after that kernel.
INSTANTIATE_TEST_SUITE_P(Kernels, EveryKernel, testing::ValuesIn(scan_kernels_here()),
                         [](const testing::TestParamInfo<ScanKernel>& info) {
                           return std::string(scan_kernel_name(info.param));
                         });

}  // namespace
}  // namespace tavrix
