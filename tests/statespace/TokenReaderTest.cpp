// The buffered tokenizer: what it accepts as numbers (the rules of formatted
// extraction), where it stops, and tokens across block boundaries.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StateSpaceFixture.h"
#include "statespace/TokenReader.h"

namespace {

using testsupport::TempDir;

// One call in a script; number or token is checked only when ok is true.
struct Step {
  char op;  // 'i' readInt, 'd' readDouble, 's' readToken, 'e' atEnd
  bool ok;
  double number = 0;
  std::string token = {};
};

// The input is written to a file and its steps run in order on one reader, so each step starts
// where the previous one stopped.
struct ReadCase {
  std::string input;
  std::vector<Step> steps;
};

void runSteps(const TempDir& dir, const ReadCase& c) {
  testsupport::writeFile(dir.file("input"), c.input);
  TokenReader in;
  ASSERT_TRUE(in.open(dir.file("input").c_str()));
  for (std::size_t k = 0; k < c.steps.size(); ++k) {
    const Step& step = c.steps[k];
    SCOPED_TRACE(testing::Message() << "step " << k << " '" << step.op << "'");
    if (step.op == 'i') {
      int value = 0;
      // ASSERT stops the script at the first wrong return, because later steps would start from a
      // different position.
      ASSERT_EQ(in.readInt(value), step.ok);
      if (step.ok) {
        // The int is compared against a double; -2147483648.0 is exact, so the int limits check
        // cleanly.
        EXPECT_EQ(value, step.number);
      }
    } else if (step.op == 'd') {
      double value = 0;
      ASSERT_EQ(in.readDouble(value), step.ok);
      if (step.ok) {
        EXPECT_EQ(value, step.number);
      }
    } else if (step.op == 's') {
      std::string token;
      ASSERT_EQ(in.readToken(token), step.ok);
      if (step.ok) {
        EXPECT_EQ(token, step.token);
      }
    } else {
      EXPECT_EQ(in.atEnd(), step.ok);
    }
  }
}

TEST(TokenReader, NumbersAsFormattedExtractionReadsThem) {
  // A failed read does not skip its token: "12x 7" fails at "x" and never reaches 7, and "0x10"
  // reads 0 and then fails at "x". A read stops where the number stops, so "1.5" as an int leaves
  // ".5" for readDouble. 2147483648 and 1e400 are refused as out of range, while 1e-400 reads as
  // 0.
  const ReadCase cases[] = {
      {"12x 7", {{'i', true, 12}, {'i', false}}},
      {"  +5\t-7\n\r\v\f", {{'i', true, 5}, {'i', true, -7}, {'e', true}}},
      {"+-1", {{'i', false}}},
      {"-", {{'i', false}}},
      {"2147483647 -2147483648 2147483648", {{'i', true, 2147483647}, {'i', true, -2147483648.0}, {'i', false}}},
      {"1.5", {{'i', true, 1}, {'d', true, 0.5}, {'e', true}}},
      {"1.5 .5 5. 1e3 1E-2 +2.5 -0 007", {{'d', true, 1.5}, {'d', true, 0.5}, {'d', true, 5},
                                          {'d', true, 1000}, {'d', true, 0.01}, {'d', true, 2.5},
                                          {'d', true, 0}, {'d', true, 7}}},
      {"1.2.3", {{'d', true, 1.2}, {'d', true, 0.3}}},
      {"0x10", {{'d', true, 0}, {'d', false}}},
      {"1e", {{'d', false}}},
      {"1e+ 5", {{'d', false}}},
      {".", {{'d', false}}},
      {".e5", {{'d', false}}},
      {"inf", {{'d', false}}},
      {"nan", {{'d', false}}},
      {"+-2.0", {{'d', false}}},
      {"1e400", {{'d', false}}},
      {"1e-400", {{'d', true, 0}}},
      {"", {{'e', true}, {'i', false}, {'d', false}, {'s', false}}},
      {"abc  def\n", {{'s', true, 0, "abc"}, {'s', true, 0, "def"}, {'s', false}, {'e', true}}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.input);
    // A fresh directory per case keeps each input file apart.
    TempDir dir;
    runSteps(dir, c);
  }
}

TEST(TokenReader, DecimalsRoundExactlyAsStrtod) {
  // Short decimals take a shortcut; every digit count and point position
  // around its limits must give the correctly rounded double, bit for bit.
  std::vector<std::string> texts = {"0.1", "0.3", "2.675", "-1.25", "5.", "123456789012345",
                                    "1.23456789012345", "0.0000000000000000000001",
                                    "0.00000000000000000000001", "9007199254740993",
                                    "1234567890123456789012", "-0.000"};
  // A fixed seed gives the same random texts on every run, so a failure can be repeated.
  unsigned long long seed = 12345;
  for (int k = 0; k < 4000; ++k) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // Random texts have 1 to 24 digits, below and above the digit counts that a short decimal can
    // hold exactly.
    const int length = 1 + static_cast<int>((seed >> 33) % 24);
    std::string digits;
    for (int d = 0; d < length; ++d) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      digits += static_cast<char>('0' + (seed >> 40) % 10);
    }
    // The point goes at any of length + 1 places, from before the first digit to after the last.
    digits.insert(static_cast<std::size_t>((seed >> 20) % (length + 1)), ".");
    texts.push_back(digits == "." ? "0." : digits);
  }
  std::string input;
  for (const std::string& t : texts) input += t + "\n";
  TempDir dir;
  testsupport::writeFile(dir.file("input"), input);
  TokenReader in;
  ASSERT_TRUE(in.open(dir.file("input").c_str()));
  for (const std::string& t : texts) {
    double value = 0;
    ASSERT_TRUE(in.readDouble(value)) << t;
    const double expected = std::strtod(t.c_str(), nullptr);
    // Comparing bytes, not values, also catches a wrong sign on zero, as in "-0.000", and any
    // rounding that differs from strtod.
    EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << t;
  }
}

TEST(TokenReader, TokensAcrossBlockBoundaries) {
  // Put the boundary of the first block at every position within the tokens.
  TempDir dir;
  const std::string tail = "12345 -6.25e+1 word 17";
  // The tail starts from 22 bytes before the block end up to the block end, so the first block's
  // end falls after the tail, inside each of its tokens and in each gap between them.
  for (std::size_t lead = TokenReader::kBlockSize - tail.size(); lead <= TokenReader::kBlockSize; ++lead) {
    SCOPED_TRACE(lead);
    runSteps(dir, {std::string(lead, ' ') + tail,
                   {{'i', true, 12345}, {'d', true, -62.5}, {'s', true, 0, "word"}, {'i', true, 17}, {'e', true}}});
  }
}

TEST(TokenReader, TokensLongerThanABlock) {
  TempDir dir;
  // Leading zeros keep the value at 42 and 1.5 while each token spans more than two blocks; the
  // word spans three.
  const std::string zeros(TokenReader::kBlockSize * 5 / 2, '0');
  const std::string word(TokenReader::kBlockSize * 3, 'w');
  runSteps(dir, {zeros + "42 " + zeros + "1.5 " + word + " 3",
                 {{'i', true, 42}, {'d', true, 1.5}, {'s', true, 0, word}, {'i', true, 3}}});
}

// Growing the buffer for a long token must not lose the file position that
// messages count lines from.
TEST(TokenReader, PositionAfterATokenLongerThanABlock) {
  TempDir dir;
  const std::string zeros(TokenReader::kBlockSize * 3 / 2, '0');
  testsupport::writeFile(dir.file("input"), "1\n" + zeros + "2\n3\nx\n");
  TokenReader in;
  ASSERT_TRUE(in.open(dir.file("input").c_str()));
  int value = 0;
  for (const int expected : {1, 2, 3}) {
    ASSERT_TRUE(in.readInt(value));
    EXPECT_EQ(value, expected);
  }
  // The failed read leaves the reader at "x", which describePosition quotes with its line.
  EXPECT_FALSE(in.readInt(value));
  EXPECT_EQ(in.describePosition("a number"),
            "  in " + dir.file("input") + ", line 4, at \"x\": expected a number\n");
}

}  // namespace
