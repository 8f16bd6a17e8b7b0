// The fit scores' common front: radius assignment, grouping, the checks every
// score runs first, the rscc/rsr radii, statistics and correlation.
#include <gtest/gtest.h>

#include <cmath>       // std::sqrt, std::isnan, NAN
#include <cstdint>     // uint64_t
#include <cstring>     // std::memcpy
#include <functional>  // std::function
#include <string>      // std::string

#include "quorvelan/errors.h"
#include "quorvelan/scores.h"
#include "score_fixtures.h"
#include "score_front.h"
#include "statistics.h"

using namespace Quorvelan;
using score_test::add_atom;
using score_test::constant_grid;
using score_test::ResidueSpec;

// Before the first call, no heavy atom counts as having a radius: not the hydrogen's, the dummy's,
// the NaN, or fe's initial 0.0. So every atom gets its table radius, and the dummy's 5.0 is
// replaced by 0.0.
TEST(EnsureAtomRadii, AssignsTableOnlyWhenNoHeavyAtomHasARadius) {
  OEChem::OEGraphMol mol;
  OEChem::OEAtomBase* h = add_atom(mol, 1, 0, 0, 0);
  OEChem::OEAtomBase* c = add_atom(mol, 6, 0, 0, 0);
  OEChem::OEAtomBase* fe = add_atom(mol, 26, 0, 0, 0);
  OEChem::OEAtomBase* dummy = add_atom(mol, 0, 0, 0, 0);
  h->SetRadius(5.0);      // a hydrogen's radius does not count
  dummy->SetRadius(5.0);  // nor does an atom of atomic number 0
  c->SetRadius(NAN);      // nor a NaN
  ensure_atom_radii(mol);
  EXPECT_EQ(h->GetRadius(), 1.2);
  EXPECT_EQ(c->GetRadius(), 1.7);
  EXPECT_EQ(fe->GetRadius(), 2.0);
  EXPECT_EQ(dummy->GetRadius(), 0.0);

  // Now fe carries 1.0, which counts, so nothing is reassigned and c's 0.0 stays.
  c->SetRadius(0.0);
  fe->SetRadius(1.0);
  ensure_atom_radii(mol);
  EXPECT_EQ(c->GetRadius(), 0.0);
  EXPECT_EQ(fe->GetRadius(), 1.0);
}

TEST(GroupAtomsByResidue, SkipsHydrogensAndMaskedAtomsKeepsAtomicNumberZero) {
  OEChem::OEGraphMol mol;
  const ResidueSpec gly{"GLY", 2, "A"}, ala{"ALA", 7, "A"}, hoh{"HOH", 1, "B"};
  OEChem::OEAtomBase* a1 = add_atom(mol, 6, 0, 0, 0, gly);
  add_atom(mol, 1, 0, 0, 0, gly);
  OEChem::OEAtomBase* w = add_atom(mol, 8, 0, 0, 0, hoh);
  OEChem::OEAtomBase* a2 = add_atom(mol, 0, 0, 0, 0, ala);
  OEChem::OEAtomBase* a3 = add_atom(mol, 7, 0, 0, 0, gly);  // apart from a1, same group

  // Groups come out in Residue order (chain A: GLY 2, then ALA 7; then chain B), not in the order
  // atoms were added. Within a group atoms keep insertion order, so a3 follows a1 even though
  // other residues came between them.
  const AtomGroups all = group_atoms_by_residue(mol, nullptr);
  ASSERT_EQ(all.size(), 3u);
  auto it = all.begin();
  EXPECT_EQ(it->first, Residue("GLY", 2, "A"));
  EXPECT_EQ(it->second, (std::vector<OEChem::OEAtomBase*>{a1, a3}));
  EXPECT_EQ((++it)->first, Residue("ALA", 7, "A"));
  EXPECT_EQ(it->second, (std::vector<OEChem::OEAtomBase*>{a2}));
  EXPECT_EQ((++it)->second, (std::vector<OEChem::OEAtomBase*>{w}));

  const OEChem::OENotAtom not_water{OEChem::OEHasResidueNumber(1)};
  // The mask keeps atoms for which it is true, so excluding residue number 1 drops the water's
  // group and leaves 2.
  EXPECT_EQ(group_atoms_by_residue(mol, &not_water).size(), 2u);
}

// Calls one score with a resolution; coverage, which takes none, ignores it.
using ScoreCall = std::function<DensityScoreResult(OEChem::OEMolBase&, const OESystem::OEScalarGrid&,
                                                   double, const AtomMask*)>;

// Binds the calculated map for rscc and rsr; qscore, ediam and coverage take none. This lets a
// test loop over all five with one signature.
std::vector<std::pair<std::string, ScoreCall>> every_score(const OESystem::OEScalarGrid* calc) {
  return {
      {"rscc", [calc](auto& m, auto& g, double d, auto* k) { return rscc(m, g, d, k, calc); }},
      {"rsr", [calc](auto& m, auto& g, double d, auto* k) { return rsr(m, g, d, k, calc); }},
      {"qscore", [](auto& m, auto& g, double d, auto* k) { return qscore(m, g, d, k); }},
      {"ediam", [](auto& m, auto& g, double d, auto* k) { return ediam(m, g, d, k); }},
      {"coverage", [](auto& m, auto& g, double, auto* k) { return coverage(m, g, k); }},
  };
}

// The hydrogen still holds its table radius 1.2 after the throw, so radii are assigned before this
// check. With calc nullptr, the StructureError also comes before any check on the calculated map.
TEST(ScoreFront, EmptySelectionThrowsAfterRadiiAreAssigned) {
  auto grid = constant_grid(5, 0.0f, 1.0f, 1.0f);
  for (const auto& [name, score] : every_score(nullptr)) {
    OEChem::OEGraphMol hydrogens;
    OEChem::OEAtomBase* h = add_atom(hydrogens, 1, 0, 0, 0);
    // Checked before the missing calculated map.
    EXPECT_THROW(score(hydrogens, *grid, 2.0, nullptr), StructureError) << name;
    EXPECT_EQ(h->GetRadius(), 1.2) << name;

    OEChem::OEGraphMol mol;
    add_atom(mol, 6, 0, 0, 0);
    // Selecting only nitrogen leaves the lone carbon out, giving the same error with this message.
    const OEChem::OEHasAtomicNum only_nitrogen(7);
    try {
      score(mol, *grid, 2.0, &only_nitrogen);
      ADD_FAILURE() << name;
    } catch (const StructureError& e) {
      EXPECT_STREQ(e.what(), "No scorable heavy atoms after applying mask") << name;
    }
  }
}

TEST(ScoreFront, NonPositiveResolutionThrowsBeforeRadii) {
  auto grid = constant_grid(5, 0.0f, 1.0f, 1.0f);
  for (const auto& [name, score] : every_score(grid.get())) {
    // Skipped because coverage ignores the resolution.
    if (name == "coverage") continue;
    for (double d : {0.0, -1.0}) {
      OEChem::OEGraphMol mol;
      OEChem::OEAtomBase* c = add_atom(mol, 6, 0, 0, 0);
      try {
        score(mol, *grid, d, nullptr);
        ADD_FAILURE() << name;
      } catch (const GridError& e) {
        EXPECT_STREQ(e.what(), "Resolution must be positive") << name;
      }
      // The carbon keeps its initial 0.0 radius, so the resolution is checked before radii are
      // assigned.
      EXPECT_EQ(c->GetRadius(), 0.0) << name;
    }
    OEChem::OEGraphMol mol;
    add_atom(mol, 6, 0.3f, 0.2f, 0.1f);
    // A NaN resolution is not rejected, and the score still runs.
    EXPECT_NO_THROW(score(mol, *grid, NAN, nullptr)) << name;
  }
}

TEST(ScoreFront, EveryGroupedAtomGetsAnEntryOutsideAtomsNaN) {
  // The 9 points at spacing 1 run from -4 to 4, so x = 50 lies far outside.
  auto grid = score_test::make_grid(9, 0.0f, 1.0f, score_test::bumpy);
  for (const auto& [name, score] : every_score(grid.get())) {
    OEChem::OEGraphMol mol;
    add_atom(mol, 6, 0.2f, 0.1f, 0.3f, {"ALA", 1});
    OEChem::OEAtomBase* far = add_atom(mol, 6, 50, 0, 0, {"ALA", 1});
    add_atom(mol, 1, 0, 0, 0, {"ALA", 1});
    add_atom(mol, 8, 4.5f, 0, 0, {"GLY", 2});  // on the upper outer bound: outside
    const DensityScoreResult r = score(mol, *grid, 2.0, nullptr);
    // The hydrogen gets no entry, while each of the three heavy atoms does, even those outside the
    // map.
    ASSERT_EQ(r.by_atom.size(), 3u) << name;
    EXPECT_TRUE(std::isnan(r.by_atom.at(far->GetIdx()))) << name;
    // far's NaN does not spoil ALA 1, and GLY 2, holding only an outside atom, is NaN. The overall
    // therefore equals ALA 1 alone.
    EXPECT_FALSE(std::isnan(r.by_residue.at(Residue("ALA", 1, "A")))) << name;
    EXPECT_TRUE(std::isnan(r.by_residue.at(Residue("GLY", 2, "A")))) << name;
    EXPECT_EQ(r.overall, r.by_residue.at(Residue("ALA", 1, "A"))) << name;
    // Pins the NaN's exact bits: a quiet NaN with the sign clear and no payload.
    const uint64_t quiet_nan = 0x7FF8000000000000ull;
    uint64_t bits;
    std::memcpy(&bits, &r.by_atom.at(far->GetIdx()), sizeof bits);
    EXPECT_EQ(bits, quiet_nan) << name;
  }
}

TEST(AtomRadii, BinnedAndAdaptive) {
  struct Binned {
    double d, r;
  } binned[] = {{0.99, 1.0}, {1.0, 1.5}, {3.999, 2.0}, {4.0, 2.5}, {NAN, 2.5}};
  // Bins include their lower edge: 1.0 already gives 1.5 and 4.0 gives 2.5, and a NaN resolution
  // falls in the top bin.
  for (const Binned& c : binned) EXPECT_EQ(binned_atom_radius(c.d), c.r) << c.d;

  struct Adaptive {
    double d, b, r;
  } adaptive[] = {{2.0, 20.0, 1.32}, {0.5, 20.0, 1.06}, {1.0, -5.0, 1.06},   {3.0, 50.0, 1.85},
                  {10.0, 80.0, 2.7}, {20.0, 300.0, 0.7}, {2.0, NAN, 0.7},   {NAN, 20.0, 0.7},
                  {2.5, 20.0, 1.45}};
  // The (2.5, 20) case is the 1.45 used for rsr's default radius. A NaN in either argument gives
  // 0.7.
  for (const Adaptive& c : adaptive)
    EXPECT_NEAR(adaptive_atom_radius(c.d, c.b), c.r, 1e-12) << c.d << " " << c.b;
}

TEST(Statistics, ValueAndMapStatistics) {
  // The spread divides by the count, not count minus one: squared deviations 2.25, 0.25, 0.25 and
  // 2.25 sum to 5, and 5 / 4 = 1.25.
  const MapStatistics s = compute_value_statistics({1, 2, 3, 4});
  EXPECT_EQ(s.mean, 2.5);
  EXPECT_DOUBLE_EQ(s.std_dev, std::sqrt(1.25));
  EXPECT_EQ(s.min, 1);
  EXPECT_EQ(s.max, 4);
  const MapStatistics one = compute_value_statistics({5});
  EXPECT_EQ(one.mean, 5);
  EXPECT_EQ(one.std_dev, 0);
  EXPECT_EQ(one.min, 5);
  const MapStatistics none = compute_value_statistics({});
  EXPECT_EQ(none.min, 0);
  EXPECT_EQ(none.max, 0);
  // A NaN makes the mean NaN, but min and max skip it.
  const MapStatistics with_nan = compute_value_statistics({1, NAN, 3});
  EXPECT_TRUE(std::isnan(with_nan.mean));
  EXPECT_EQ(with_nan.std_dev, 0);
  EXPECT_EQ(with_nan.min, 1);
  EXPECT_EQ(with_nan.max, 3);

  auto grid = constant_grid(2, 0.0f, 1.0f, 2.0f);
  // Index 7 is the last of the 2 × 2 × 2 values. Seven 2s and one -6 sum to 8, giving mean 1;
  // squared deviations total 7 × 1 + 49 = 56, and 56 / 8 = 7, so std_dev is sqrt(7).
  grid->GetValues()[7] = -6.0f;
  const MapStatistics m = compute_map_statistics(*grid);
  EXPECT_EQ(m.mean, 1.0);
  EXPECT_EQ(m.std_dev, std::sqrt(7.0));
  EXPECT_EQ(m.min, -6.0);
  // A default-constructed grid has no values and gives 0.
  EXPECT_EQ(compute_map_statistics(OESystem::OEScalarGrid()).max, 0.0);
}

TEST(Statistics, PearsonCorrelation) {
  struct Case {
    std::vector<double> x, y;
    double r;  // NaN expected where NaN
  } cases[] = {{{1, 2, 3}, {2, 4, 6}, 1},         {{1, 2, 3}, {3, 2, 1}, -1},
               {{1, 1, 1}, {1, 2, 3}, NAN},       {{1, 2, 3}, {5, 5, 5}, NAN},
               {{1}, {1}, NAN},                   {{1, 2, 3}, {1, 2, 3, 4}, NAN},
               {{1, 2, NAN}, {1, 2, 3}, NAN},     {{0, 1, 0, 1}, {0, 0, 1, 1}, 0}};
  // same_value lets a NaN expectation match a NaN result. Constant input, a single point,
  // mismatched lengths and a NaN entry all give NaN.
  for (const Case& c : cases) {
    const double r = pearson_correlation(c.x, c.y);
    EXPECT_TRUE(score_test::same_value(r, c.r)) << r << " expected " << c.r;
  }
}
