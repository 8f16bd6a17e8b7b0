// ediam and coverage: logistic support at atoms and bond midpoints, and the
// covered fractions at a contour level of the whole map.
#include <gtest/gtest.h>

#include <cmath>   // std::exp, std::isnan, NAN, INFINITY
#include <memory>  // std::unique_ptr

#include "quorvelan/scores.h"
#include "score_fixtures.h"

using namespace Quorvelan;
using score_test::add_atom;
using score_test::constant_grid;
using score_test::make_grid;

namespace {

// ediam's support of density v at resolution 2 (reference density 0.375).
double support(double v) { return 1.0 / (1.0 + std::exp(-4.0 * (v / 0.375 - 1.0))); }

// Rises along x through the reference density; points -3.5 ... 3.5.
float ramp(double x, double, double) { return static_cast<float>(0.25 * x + 0.375); }

}  // namespace

// With a constant map every sample reads c.density, so each atom's score and the overall mean
// equal support(c.density): exactly 0.5 at the reference 0.375, 1/(1+e^4) at 0 and 1/(1+e^-4) at
// 0.75.
TEST(Ediam, SupportAroundTheReferenceDensity) {
  struct Case {
    float density;
    double support;
  } cases[] = {{0.375f, 0.5}, {0.0f, 0.01798620996209156}, {0.75f, 0.9820137900379085}};
  for (const Case& c : cases) {
    OEChem::OEGraphMol mol;
    OEChem::OEAtomBase* a = add_atom(mol, 6, 0.1f, 0.2f, 0.3f);
    OEChem::OEAtomBase* b = add_atom(mol, 6, 1.1f, 0.2f, 0.3f);
    mol.NewBond(a, b);
    const DensityScoreResult r = ediam(mol, *constant_grid(8, 0.0f, 1.0f, c.density), 2.0);
    EXPECT_NEAR(r.by_atom.at(a->GetIdx()), c.support, 1e-15);
    EXPECT_NEAR(r.overall, c.support, 1e-15);
  }
}

// On the ramp a sample at x reads 0.25x + 0.375, and an atom's score is the mean support over its
// centre and its bond midpoints to atoms whose atomic number is not 1: a gets -0.2 from b, and b
// gets -0.2 and 2.8, the midpoint toward off at 5.0.
TEST(Ediam, SamplesCentreAndMidpointsOfBondsToNonHydrogens) {
  auto grid = make_grid(8, 0.0f, 1.0f, ramp);
  OEChem::OEGraphMol mol;
  OEChem::OEAtomBase* lone = add_atom(mol, 6, -2.0f, 0, 0, {"ALA", 1});
  OEChem::OEAtomBase* capped = add_atom(mol, 6, 0.3f, 0, 0, {"ALA", 1});
  mol.NewBond(capped, add_atom(mol, 1, 1.3f, 0, 0));  // hydrogen neighbours are skipped
  OEChem::OEAtomBase* a = add_atom(mol, 7, -1.0f, 0, 0, {"GLY", 2});
  OEChem::OEAtomBase* b = add_atom(mol, 0, 0.6f, 0, 0, {"GLY", 2});  // atomic number 0 counts
  mol.NewBond(a, b);
  // A neighbour off the map still gives its midpoint, and one that the mask
  // rejects too.
  OEChem::OEAtomBase* off = add_atom(mol, 8, 5.0f, 0, 0, {"SER", 3});
  mol.NewBond(b, off);

  const DensityScoreResult r = ediam(mol, *grid, 2.0);
  auto at = [](double x) { return 0.25 * x + 0.375; };
  EXPECT_NEAR(r.by_atom.at(lone->GetIdx()), support(at(-2.0)), 1e-7);
  EXPECT_NEAR(r.by_atom.at(capped->GetIdx()), support(at(0.3)), 1e-7);
  // The a-b bond is sampled from both ends at the same midpoint.
  EXPECT_NEAR(r.by_atom.at(a->GetIdx()), (support(at(-1.0)) + support(at(-0.2))) / 2, 1e-7);
  EXPECT_NEAR(r.by_atom.at(b->GetIdx()),
              (support(at(0.6)) + support(at(-0.2)) + support(at(2.8))) / 3, 1e-7);
  // off lies past the last grid point at 3.5, so it scores NaN, as does its residue, and the
  // overall mean is taken over the other four atoms.
  EXPECT_TRUE(std::isnan(r.by_atom.at(off->GetIdx())));
  EXPECT_TRUE(std::isnan(r.by_residue.at(Residue("SER", 3, "A"))));
  EXPECT_NEAR(r.overall,
              (r.by_atom.at(lone->GetIdx()) + r.by_atom.at(capped->GetIdx()) +
               r.by_atom.at(a->GetIdx()) + r.by_atom.at(b->GetIdx())) / 4,
              1e-15);

  // With only atomic number 0 selected, b alone is scored, yet it matches the unmasked value
  // exactly: the mask limits which atoms are scored, not which neighbours give midpoints.
  const OEChem::OEHasAtomicNum only_zero(0);
  const DensityScoreResult masked = ediam(mol, *grid, 2.0, &only_zero);
  EXPECT_EQ(masked.by_atom.size(), 1u);
  EXPECT_EQ(masked.by_atom.at(b->GetIdx()), r.by_atom.at(b->GetIdx()));
}

TEST(Ediam, MissingSamplesAddNothing) {
  auto grid = make_grid(8, 0.0f, 1.0f, ramp);
  OEChem::OEGraphMol mol;
  // In the outer half cell of x: the centre has no value, the midpoint has.
  OEChem::OEAtomBase* edge = add_atom(mol, 6, 3.8f, 0, 0);
  mol.NewBond(edge, add_atom(mol, 6, 1.8f, 0, 0));
  OEChem::OEAtomBase* alone_at_edge = add_atom(mol, 6, 0, 3.8f, 0);
  const DensityScoreResult r = ediam(mol, *grid, 2.0);
  // edge's score is the support at its midpoint 2.8 alone, not a mean with a missing centre; the
  // unbonded atom at the same edge has no sample and scores NaN.
  EXPECT_NEAR(r.by_atom.at(edge->GetIdx()), support(0.25 * 2.8 + 0.375), 1e-7);
  EXPECT_TRUE(std::isnan(r.by_atom.at(alone_at_edge->GetIdx())));

  const DensityScoreResult infinite = ediam(mol, *grid, INFINITY);
  for (const auto& [idx, v] : infinite.by_atom) EXPECT_TRUE(std::isnan(v));
  for (const auto& [res, v] : infinite.by_residue) EXPECT_TRUE(std::isnan(v));
  EXPECT_TRUE(std::isnan(infinite.overall));
}

// Values +1 and -1 alternating along x: mean 0, standard deviation 1.
class Coverage : public ::testing::Test {
 protected:
  // Points at x = -3.5, -2.5, ..., 3.5 give int(x + 3.5) = 0, 1, ..., 7, so the value is +1 at
  // -3.5, -1.5, 0.5 and 2.5 and -1 at the points between.
  std::unique_ptr<OESystem::OEScalarGrid> grid =
      make_grid(8, 0.0f, 1.0f, [](double x, double, double) {
        return static_cast<int>(x + 3.5) % 2 == 0 ? 1.0f : -1.0f;
      });
  OEChem::OEGraphMol mol;

  CoverageOptions sigma(double s) {
    CoverageOptions o;
    o.SetSigma(s);
    return o;
  }
};

// At the default level a +1 point is covered, while just_off, interpolated between +1 at -1.5 and
// -1 at -0.5, reads 0.999 and is not; one covered atom of three gives 1/3. Sigma -1 covers both
// 0.999 and 0.0.
TEST_F(Coverage, CoveredFromTheLevelUp) {
  OEChem::OEAtomBase* on_peak = add_atom(mol, 6, -1.5f, 0.5f, 0.5f);
  OEChem::OEAtomBase* just_off = add_atom(mol, 6, -1.4995f, 0.5f, 0.5f);  // 0.999
  OEChem::OEAtomBase* half_cell = add_atom(mol, 6, 3.7f, 0.5f, 0.5f);      // reads 0.0
  const DensityScoreResult r = coverage(mol, *grid);
  EXPECT_EQ(r.by_atom.at(on_peak->GetIdx()), 1.0);
  EXPECT_EQ(r.by_atom.at(just_off->GetIdx()), 0.0);
  EXPECT_EQ(r.by_atom.at(half_cell->GetIdx()), 0.0);
  EXPECT_DOUBLE_EQ(r.overall, 1.0 / 3.0);
  const DensityScoreResult low = coverage(mol, *grid, nullptr, sigma(-1.0));
  EXPECT_EQ(low.by_atom.at(half_cell->GetIdx()), 1.0);
  EXPECT_EQ(low.by_atom.at(just_off->GetIdx()), 1.0);
}

// All three atoms at x = -1.5 sit on +1 points whatever their y; the fourth at x = 10 is off the
// map and drops out of the residue's fraction, which stays 1.0 until the atom moves onto a -1
// point and the fraction becomes 3 of 4.
TEST_F(Coverage, FractionsSkipAtomsOffTheMap) {
  for (float y : {-2.5f, -0.5f, 1.5f}) add_atom(mol, 6, -1.5f, y, 0.5f);
  OEChem::OEAtomBase* fourth = add_atom(mol, 8, 10.0f, 0, 0);
  EXPECT_EQ(coverage(mol, *grid).by_residue.at(Residue("ALA", 1, "A")), 1.0);
  const float inside_uncovered[3] = {-0.5f, 0.5f, 0.5f};
  mol.SetCoords(fourth, inside_uncovered);
  const DensityScoreResult r = coverage(mol, *grid);
  EXPECT_EQ(r.by_residue.at(Residue("ALA", 1, "A")), 0.75);
  EXPECT_EQ(r.overall, 0.75);
}

TEST_F(Coverage, NaNWithoutAnAtomOnTheMapOrWithNaNDensity) {
  OEChem::OEAtomBase* a = add_atom(mol, 6, 20, 0, 0, {"ALA", 1});
  OEChem::OEAtomBase* b = add_atom(mol, 6, 0, -30, 0, {"GLY", 2});
  const DensityScoreResult r = coverage(mol, *grid);
  EXPECT_EQ(r.by_atom.size(), 2u);
  EXPECT_TRUE(std::isnan(r.by_atom.at(a->GetIdx())));
  EXPECT_TRUE(std::isnan(r.by_atom.at(b->GetIdx())));
  EXPECT_TRUE(std::isnan(r.by_residue.at(Residue("GLY", 2, "A"))));
  EXPECT_TRUE(std::isnan(r.overall));

  OEChem::OEGraphMol on_nan;
  OEChem::OEAtomBase* c = add_atom(on_nan, 6, -1.5f, 0.5f, 0.5f);
  // Grid index (2, 4, 4) is the point (-1.5, 0.5, 0.5), where c sits, so a NaN sample there makes
  // c's coverage NaN rather than 0.
  grid->SetValue(2, 4, 4, NAN);
  EXPECT_TRUE(std::isnan(coverage(on_nan, *grid).by_atom.at(c->GetIdx())));
}
