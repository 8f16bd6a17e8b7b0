// rscc and rsr: per-atom statistics, pooling into residues and overall, the
// radius each option selects, and the calculated map's checks.
#include <gtest/gtest.h>

#include <algorithm>  // std::copy
#include <cmath>      // std::isnan, NAN
#include <memory>     // std::unique_ptr

#include "quorvelan/errors.h"
#include "quorvelan/map_ops.h"
#include "quorvelan/scores.h"
#include "score_fixtures.h"

using namespace Quorvelan;
using score_test::add_atom;
using score_test::make_grid;
using score_test::expect_same;

namespace {

// Points -2.5 ... 2.5 at spacing 0.5 on each axis.
class RealSpace : public ::testing::Test {
 protected:
  // obs and calc share the same 11-point axes, so rscc and rsr accept the pair. calc evaluates
  // bumpy with its arguments rotated, which gives it different values at the same indices.
  std::unique_ptr<OESystem::OEScalarGrid> obs = make_grid(11, 0.0f, 0.5f, score_test::bumpy);
  std::unique_ptr<OESystem::OEScalarGrid> calc = make_grid(
      11, 0.0f, 0.5f, [](double x, double y, double z) { return score_test::bumpy(y, z, x); });
  // c1 and n1 share residue ALA 1, while o2 alone makes up GLY 2. This lets per-residue pooling,
  // and a single spoiled residue, be told apart.
  OEChem::OEGraphMol mol;
  OEChem::OEAtomBase* c1 = add_atom(mol, 6, 0.13f, -0.21f, 0.37f, {"ALA", 1});
  OEChem::OEAtomBase* n1 = add_atom(mol, 7, 0.9f, 0.4f, -0.6f, {"ALA", 1});
  OEChem::OEAtomBase* o2 = add_atom(mol, 8, -0.8f, 0.7f, 0.2f, {"GLY", 2, "A", 45.0f});

  // Returns a scaled copy and leaves g untouched, so a map can be scored against a multiple of
  // itself.
  std::unique_ptr<OESystem::OEScalarGrid> scaled(const OESystem::OEScalarGrid& g, double f) {
    auto out = std::make_unique<OESystem::OEScalarGrid>(g);
    scale_map(*out, f);
    return out;
  }
};


// Pins every atom's radius to r; the radius tests compare other methods against these results to
// show which radius each method picked.
RsccOptions rscc_fixed(double r) {
  RsccOptions o;
  o.SetAtomRadiusMethod(AtomRadius::FIXED);
  o.SetFixedAtomRadius(r);
  return o;
}

RsrOptions rsr_fixed(double r) {
  RsrOptions o;
  o.SetAtomRadiusMethod(AtomRadius::FIXED);
  o.SetFixedAtomRadius(r);
  return o;
}

}  // namespace

// Scoring obs against itself and against its negation fixes the ends of each scale at every level
// from atom to overall. rscc gives 1 and -1; rsr gives 0 for the identical map and NaN for the
// negated one.
TEST_F(RealSpace, IdenticalAndNegatedMaps) {
  const DensityScoreResult same_rscc = rscc(mol, *obs, 2.0, nullptr, obs.get());
  const DensityScoreResult same_rsr = rsr(mol, *obs, 2.0, nullptr, obs.get());
  auto negated = scaled(*obs, -1.0);
  const DensityScoreResult neg_rscc = rscc(mol, *obs, 2.0, nullptr, negated.get());
  const DensityScoreResult neg_rsr = rsr(mol, *obs, 2.0, nullptr, negated.get());
  ASSERT_EQ(same_rscc.by_atom.size(), 3u);
  for (const DensityScoreResult* r : {&same_rscc, &neg_rscc, &same_rsr, &neg_rsr}) {
    // The expected value is picked by which of the four results is being checked. NaN here means
    // "must be NaN", since EXPECT_NEAR cannot match it.
    double expected = r == &same_rscc ? 1.0 : r == &neg_rscc ? -1.0 : r == &same_rsr ? 0.0 : NAN;
    auto expect_value = [expected](double v) {
      if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(v)) << v;
      else
        EXPECT_NEAR(v, expected, 1e-12);
    };
    for (const auto& [idx, v] : r->by_atom) expect_value(v);
    for (const auto& [res, v] : r->by_residue) expect_value(v);
    expect_value(r->overall);
  }
}

TEST_F(RealSpace, SinglePointAtomsStillCountInTheirResidue) {
  // Atoms on grid points with a radius below the spacing see one point each.
  OEChem::OEGraphMol one;
  OEChem::OEAtomBase* a = add_atom(one, 6, 0.5f, 0.0f, -1.0f);
  OEChem::OEAtomBase* b = add_atom(one, 6, -1.5f, 1.0f, 0.5f);
  OEChem::OEAtomBase* off = add_atom(one, 6, 0.1f, 0.1f, 0.1f);
  // Because calc is exactly twice obs at every point, the expected rscc of 1 and rsr of 1/3 hold
  // whatever values bumpy puts on those points.
  auto doubled = scaled(*obs, 2.0);
  const DensityScoreResult cc = rscc(one, *obs, 2.0, nullptr, doubled.get(), rscc_fixed(0.3));
  const DensityScoreResult r = rsr(one, *obs, 2.0, nullptr, doubled.get(), rsr_fixed(0.3));
  // A single point gives no correlation, so each atom's rscc is NaN, yet those points still reach
  // the overall pool.
  EXPECT_TRUE(std::isnan(cc.by_atom.at(a->GetIdx())));
  EXPECT_TRUE(std::isnan(cc.by_atom.at(b->GetIdx())));
  EXPECT_DOUBLE_EQ(cc.overall, 1.0);  // two pooled points
  EXPECT_DOUBLE_EQ(r.by_atom.at(a->GetIdx()), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(r.overall, 1.0 / 3.0);
  // No point within radius 0 of an atom off the grid points.
  EXPECT_TRUE(std::isnan(rsr(one, *obs, 2.0, nullptr, doubled.get(), rsr_fixed(0.0))
                             .by_atom.at(off->GetIdx())));
  // a sits exactly on a grid point, at distance 0, and still gets a value with radius 0, so points
  // on the boundary of the radius are included.
  EXPECT_FALSE(std::isnan(rsr(one, *obs, 2.0, nullptr, doubled.get(), rsr_fixed(0.0))
                              .by_atom.at(a->GetIdx())));
}

TEST_F(RealSpace, RadiusFollowsTheOptions) {
  // ADAPTIVE is binned for rscc, the B-factor formula for rsr.
  RsccOptions rscc_adaptive;
  rscc_adaptive.SetAtomRadiusMethod(AtomRadius::ADAPTIVE);
  // At resolution 2.5 the binned radius is 2.0, so ADAPTIVE for rscc must reproduce the fixed 2.0
  // result.
  expect_same(rscc(mol, *obs, 2.5, nullptr, calc.get(), rscc_adaptive),
              rscc(mol, *obs, 2.5, nullptr, calc.get(), rscc_fixed(2.0)));
  OEChem::OEGraphMol b20;  // the default B-factor 20 on every atom
  add_atom(b20, 6, 0.13f, -0.21f, 0.37f);
  add_atom(b20, 8, -0.8f, 0.7f, 0.2f);
  // Default rsr options follow the B-factor formula: adaptive_atom_radius(2.5, 20) is 1.45, one of
  // the cases checked in AtomRadii.BinnedAndAdaptive.
  expect_same(rsr(b20, *obs, 2.5, nullptr, calc.get()),
              rsr(b20, *obs, 2.5, nullptr, calc.get(), rsr_fixed(1.45)));
  // Unknown methods fall back the same way.
  RsrOptions rsr_unknown;
  rsr_unknown.SetAtomRadiusMethod(static_cast<AtomRadius>(7));
  expect_same(rsr(b20, *obs, 2.5, nullptr, calc.get(), rsr_unknown),
              rsr(b20, *obs, 2.5, nullptr, calc.get(), rsr_fixed(1.45)));
  RsrOptions rsr_binned;
  // BINNED for rsr ignores the B-factors and gives the same 2.0 as rscc at this resolution.
  rsr_binned.SetAtomRadiusMethod(AtomRadius::BINNED);
  expect_same(rsr(b20, *obs, 2.5, nullptr, calc.get(), rsr_binned),
              rsr(b20, *obs, 2.5, nullptr, calc.get(), rsr_fixed(2.0)));

  // SCALED: the element radius times the scaling, 1.5 below 0.1.
  RsccOptions scaled_radius;
  scaled_radius.SetAtomRadiusMethod(AtomRadius::SCALED);
  // With scaling 0.01, both atoms of b20 land far below 0.1, so both take 1.5 and one fixed radius
  // can stand for the pair.
  scaled_radius.SetAtomRadiusScaling(0.01);
  expect_same(rscc(b20, *obs, 2.0, nullptr, calc.get(), scaled_radius),
              rscc(b20, *obs, 2.0, nullptr, calc.get(), rscc_fixed(1.5)));
  // This molecule holds only a carbon, so the one radius in play is carbon's table value of 1.7,
  // the one ensure_atom_radii assigns.
  OEChem::OEGraphMol carbon;
  add_atom(carbon, 6, 0.13f, -0.21f, 0.37f);
  scaled_radius.SetAtomRadiusScaling(1.0);
  expect_same(rscc(carbon, *obs, 2.0, nullptr, calc.get(), scaled_radius),
              rscc(carbon, *obs, 2.0, nullptr, calc.get(), rscc_fixed(1.7)));

  // A NaN resolution passes and bins to 2.5.
  expect_same(rscc(mol, *obs, NAN, nullptr, calc.get()),
              rscc(mol, *obs, NAN, nullptr, calc.get(), rscc_fixed(2.5)));
  // The radius does matter on this map.
  EXPECT_NE(rscc(mol, *obs, 2.0, nullptr, calc.get(), rscc_fixed(1.5)).overall,
            rscc(mol, *obs, 2.0, nullptr, calc.get(), rscc_fixed(1.7)).overall);
}

TEST_F(RealSpace, ResiduesOutsideTheMapAddNothing) {
  // The map spans -2.5 to 2.5 on each axis, so an atom at x = 40 sees no grid point. Its residue,
  // SER 3 with the default chain A, therefore gets NaN.
  const float far = 40.0f;
  add_atom(mol, 6, far, 0, 0, {"SER", 3});
  const DensityScoreResult r = rscc(mol, *obs, 2.0, nullptr, calc.get());
  EXPECT_TRUE(std::isnan(r.by_residue.at(Residue("SER", 3, "A"))));

  OEChem::OEGraphMol inside_only;
  add_atom(inside_only, 6, 0.13f, -0.21f, 0.37f, {"ALA", 1});
  add_atom(inside_only, 7, 0.9f, 0.4f, -0.6f, {"ALA", 1});
  add_atom(inside_only, 8, -0.8f, 0.7f, 0.2f, {"GLY", 2});
  // Exact equality with a molecule lacking SER 3 shows an outside residue is left out of the
  // overall pool rather than turning it NaN.
  EXPECT_EQ(r.overall, rscc(inside_only, *obs, 2.0, nullptr, calc.get()).overall);

  OEChem::OEGraphMol outside;
  add_atom(outside, 6, far, 0, 0);
  // With every atom outside there is nothing to pool, so even the overall is NaN, and no exception
  // is raised.
  const DensityScoreResult none = rsr(outside, *obs, 2.0, nullptr, calc.get());
  EXPECT_TRUE(std::isnan(none.overall));
}

TEST_F(RealSpace, NaNInTheMapSpoilsEveryListHoldingIt) {
  // Index 5 is the centre and each step is 0.5, so (5, 5, 6) is (0, 0, 0.5). c1 lies about 0.28
  // from it, inside the 0.5 radius, while n1 (about 1.48) and o2 (about 1.10) do not.
  obs->SetValue(5, 5, 6, NAN);  // (0, 0, 0.5): near c1 only with the default radius
  const DensityScoreResult r = rsr(mol, *obs, 2.0, nullptr, calc.get(), rsr_fixed(0.5));
  EXPECT_TRUE(std::isnan(r.by_atom.at(c1->GetIdx())));
  EXPECT_FALSE(std::isnan(r.by_atom.at(n1->GetIdx())));
  // Unlike atoms outside the map, a NaN value is pooled: it spoils c1, its residue ALA 1 and the
  // overall, but not n1 or GLY 2.
  EXPECT_TRUE(std::isnan(r.by_residue.at(Residue("ALA", 1, "A"))));
  EXPECT_FALSE(std::isnan(r.by_residue.at(Residue("GLY", 2, "A"))));
  EXPECT_TRUE(std::isnan(r.overall));
}

TEST_F(RealSpace, CalculatedMapMustBeGivenWithTheMapsDimensions) {
  // FAIL() ends the test if rscc returns, so reaching the catch is required, and the message is
  // compared in full.
  try {
    rscc(mol, *obs, 2.0);
    FAIL();
  } catch (const GridError& e) {
    EXPECT_STREQ(e.what(), "calc_grid is required (auto-generation not yet supported)");
  }
  // With 3 points per axis against obs's 11, both scores refuse the calculated map.
  OESystem::OEScalarGrid small(3, 3, 3, 0, 0, 0, 0.5f);
  EXPECT_THROW(rscc(mol, *obs, 2.0, nullptr, &small), GridError);
  EXPECT_THROW(rsr(mol, *obs, 2.0, nullptr, &small), GridError);
  // Only the dimensions matter: another centre and spacing are read by index.
  OESystem::OEScalarGrid elsewhere(11, 11, 11, 7.0f, 7.0f, 7.0f, 1.0f);
  // Copying the raw value array makes elsewhere hold obs's values index by index, so the
  // correlation is 1 even though its coordinates differ.
  std::copy(obs->GetValues(), obs->GetValues() + obs->GetSize(), elsewhere.GetValues());
  EXPECT_DOUBLE_EQ(rscc(mol, *obs, 2.0, nullptr, &elsewhere).overall, 1.0);
}
