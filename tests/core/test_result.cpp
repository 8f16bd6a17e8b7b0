// The score result record: text form, copies and moves.
#include <gtest/gtest.h>

#include <cmath>  // NAN

#include "quorvelan/errors.h"
#include "quorvelan/result.h"

using Quorvelan::DensityScoreResult;
using Quorvelan::Residue;

// Only overall is formatted, rounded to three decimals, so 0.12345 shows as 0.123 and 0.9996 as
// 1.000. The residues and atoms values are the map sizes.
TEST(DensityScoreResult, ToStringFormatsOverallOnly) {
  struct Case {
    double overall;
    const char* text;
  } cases[] = {{0.0, "DensityScoreResult(overall=0.000, residues=0, atoms=0)"},
               {0.12345, "DensityScoreResult(overall=0.123, residues=2, atoms=15)"},
               {0.9996, "DensityScoreResult(overall=1.000, residues=2, atoms=15)"},
               {-0.5, "DensityScoreResult(overall=-0.500, residues=2, atoms=15)"}};
  for (const Case& c : cases) {
    DensityScoreResult r;
    r.overall = c.overall;
    // The zero case keeps both maps empty to show counts of 0; the others add 2 residues and 15
    // atoms.
    if (c.overall != 0.0) {
      r.by_residue[Residue("ALA", 1, "A")] = 1.0;
      r.by_residue[Residue("GLY", 2, "A")] = 1.0;
      for (unsigned i = 0; i < 15; ++i) r.by_atom[i] = 0.5;
    }
    EXPECT_EQ(r.ToString(), c.text);
  }
}

TEST(DensityScoreResult, CopyIsIndependentAndMoveEmptiesSource) {
  DensityScoreResult source;
  source.overall = 0.25;
  source.by_atom[3] = 1.0;
  source.by_residue[Residue("ALA", 1, "A")] = 2.0;
  // Changing the copy leaves source's sizes unchanged, so the maps are copied, not shared.
  DensityScoreResult copy(source);
  copy.by_atom[4] = 2.0;
  copy.by_residue.clear();
  EXPECT_EQ(source.by_atom.size(), 1u);
  EXPECT_EQ(source.by_residue.size(), 1u);

  DensityScoreResult target;
  target = std::move(source);
  EXPECT_EQ(target.overall, 0.25);
  EXPECT_EQ(target.by_atom.size(), 1u);
  EXPECT_EQ(target.by_residue.size(), 1u);
  // The moved-from maps end up empty, while overall, a plain double, keeps 0.25.
  EXPECT_TRUE(source.by_atom.empty());
  EXPECT_TRUE(source.by_residue.empty());
  EXPECT_EQ(source.overall, 0.25);
}

TEST(DensityScoreResult, SelfMoveAssignmentKeepsEverything) {
  DensityScoreResult r;
  r.overall = 0.5;
  r.by_atom[1] = 2.0;
  r.by_residue[Residue("ALA", 1, "A")] = 3.0;
  // Moving through a reference to r makes this a self-move assignment, and every field must
  // survive it.
  DensityScoreResult& alias = r;
  r = std::move(alias);
  EXPECT_EQ(r.overall, 0.5);
  EXPECT_EQ(r.by_atom.size(), 1u);
  EXPECT_EQ(r.by_residue.size(), 1u);
}

TEST(Errors, CaughtAsStandardErrorsWithTheirText) {
  // Throws a copy of each error twice, so each must be catchable both as std::runtime_error and as
  // std::exception with the same text. A type deriving from neither would escape and fail the
  // test.
  auto check = [](auto error) {
    try {
      throw error;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "some text: x");
    }
    try {
      throw error;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "some text: x");
    }
  };
  check(Quorvelan::StructureError("some text: x"));
  check(Quorvelan::GridError("some text: x"));
  check(Quorvelan::SymOpError("some text: x"));
}
