// Symmetry operators: the triplet reader, its errors, the writer and Apply.
#include <gtest/gtest.h>

#include <cmath>      // INFINITY
#include <stdexcept>  // std::invalid_argument, std::out_of_range

#include "quorvelan/errors.h"
#include "quorvelan/symop.h"

using Quorvelan::SymOp;
using Quorvelan::SymOpError;

namespace {

// Builds an operator from its nine rotation entries, row by row, and its translation; the first
// row holds the coefficients of x, y and z in the first component.
SymOp op(std::array<double, 9> R, std::array<double, 3> t) { return SymOp(R, t); }

// Returns the message of the SymOpError that parsing throws, or a marker string when none is
// thrown, so expected messages can be compared with EXPECT_EQ.
std::string symop_error(const std::string& text) {
  try {
    SymOp::Parse(text);
  } catch (const SymOpError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(SymOp, ParseReadsRowsAndTranslations) {
  struct Case {
    const char* text;
    SymOp expected;
  } cases[] = {
      {"x,y,z", SymOp()},
      {"X,Y,Z", SymOp()},
      {"x,y,z,", SymOp()},
      {" -y , x-y , z+1/3 ", op({0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 1.0 / 3})},
      {"x,,z", op({1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0})},
      {"1/2,y,z", op({0, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5, 0, 0})},
      // Letters assign rather than add; a later sign overrides an earlier one.
      {"x+x,y,z", SymOp()},
      {"x-x,y,z", op({-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})},
      {"+-x,y,z", op({-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0})},
      {"2x,y,z", op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {2, 0, 0})},
      {"x-0.25,y+1e-1,-z-3/4", op({1, 0, 0, 0, 1, 0, 0, 0, -1}, {-0.25, 0.1, -0.75})},
      {"x+1/0,y,z", op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {INFINITY, 0, 0})},
  };
  // Components are read case-insensitively, with surrounding spaces and a trailing comma allowed;
  // an empty component is a zero row, a number before a letter is read as a separate translation
  // ("2x" gives x+2), and 1/0 yields an infinite translation rather than an error.
  for (const Case& c : cases) EXPECT_EQ(SymOp::Parse(c.text), c.expected) << c.text;
}

TEST(SymOp, ParseErrorsCarryTheOffendingText) {
  // Count errors quote the whole text; character errors quote the failing component as written,
  // spaces included, so a tab is refused where spaces are not.
  EXPECT_EQ(symop_error("x,y"), "Symmetry operator must have exactly 3 components: x,y");
  EXPECT_EQ(symop_error("x,y,z,w"), "Symmetry operator must have exactly 3 components: x,y,z,w");
  EXPECT_EQ(symop_error(""), "Symmetry operator must have exactly 3 components: ");
  EXPECT_EQ(symop_error("2*x,y,z"), "Unexpected character '*' in symmetry operator component: 2*x");
  EXPECT_EQ(symop_error("x,\ty,z"), "Unexpected character '\t' in symmetry operator component: \ty");
  EXPECT_EQ(symop_error("x, a + y ,z"), "Unexpected character 'a' in symmetry operator component:  a + y ");
  // The number conversion's own errors pass through unchanged.
  EXPECT_THROW(SymOp::Parse("x,.,z"), std::invalid_argument);
  EXPECT_THROW(SymOp::Parse("x,y,1e999"), std::out_of_range);
}

TEST(SymOp, ParseAllSplitsLinesAndSemicolons) {
  // Entries split at semicolons and line breaks; surrounding whitespace and a carriage return are
  // dropped and blank entries skipped, while one malformed entry makes the whole list throw.
  const std::vector<SymOp> ops = SymOp::ParseAll("x,y,z; -x,-y,z+1/2\r\n\n  -x,y+1/2,-z  ");
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_EQ(ops[0], SymOp());
  EXPECT_EQ(ops[1], op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0.5}));
  EXPECT_EQ(ops[2], op({-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5, 0}));
  EXPECT_TRUE(SymOp::ParseAll("").empty());
  EXPECT_TRUE(SymOp::ParseAll(" ;\n").empty());
  EXPECT_THROW(SymOp::ParseAll("x,y,z;x,y"), SymOpError);
}

TEST(SymOp, ToStringWritesTripletsWithSmallDenominators) {
  struct Case {
    SymOp op;
    const char* text;
  } cases[] = {
      {SymOp(), "x,y,z"},
      {op({-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0, 0.5}), "-x,-y,z+1/2"},
      {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.25, 2.0 / 3, 1}), "x+1/4,y+2/3,z+2/2"},
      {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.123456, 0, -1}), "x+0.123456,y,z-2/2"},
      {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {-0.5, 0, 0}), "x-1/2,y,z"},
      {op({0, -1, 0, 1, -1, 0, 0, 0, 1}, {0, 0, 1.0 / 3}), "-y,x-y,z+1/3"},
      {op({2, 0, 0, 0, -0.5, 0, 0, 0, 1e-11}, {0, 0, 0}), "2*x,-0.5*y,"},
      {op({0, 0, 0, 0, 1, 0, 0, 0, 1}, {1.0 / 12, 5.0 / 13, 0}), "1/12,y+0.384615,z"},
      // A tiny negative translation rounds to a numerator of 0, printed
      // without a sign (and, being negative, without a "+").
      {op({1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1e-9, 0, 0}), "x0/2,y,z"},
  };
  // Translations print as fractions with denominators up to 12 (1/12 does, 5/13 falls back to six
  // decimals), and a whole translation of 1 prints as 2/2; non-integer rotation entries print with
  // '*', and an entry of 1e-11 drops out.
  for (const Case& c : cases) EXPECT_EQ(c.op.ToString(), c.text);
}

TEST(SymOp, IntegerMatricesSurviveWriteAndRead) {
  for (const char* text : {"-x+1/2,-y,z+1/2", "x+1/2,-y+1/2,-z", "-y,x-y,z+1/3", "y,x,-z+5/6"}) {
    const SymOp parsed = SymOp::Parse(text);
    EXPECT_EQ(parsed.ToString(), text);
    EXPECT_EQ(SymOp::Parse(parsed.ToString()), parsed);
  }
}

// z + 1/2 takes 0.9 to 1.4, not back into [0, 1).
TEST(SymOp, ApplyDoesNotWrap) {
  const std::array<double, 3> p = SymOp::Parse("-x,-y,z+1/2").Apply(0.1, 0.2, 0.9);
  EXPECT_DOUBLE_EQ(p[0], -0.1);
  EXPECT_DOUBLE_EQ(p[1], -0.2);
  EXPECT_DOUBLE_EQ(p[2], 1.4);
}
