// Q-score: the spiral sphere points, the k-d tree query, the isolation of
// shell points, the shells each sampling mode chooses, and the option limits.
#include <gtest/gtest.h>

#include <cmath>   // std::exp, std::isnan, std::sqrt, NAN, INFINITY
#include <memory>  // std::unique_ptr
#include <vector>  // std::vector

#include "point_cloud.h"
#include "quorvelan/errors.h"
#include "quorvelan/scores.h"
#include "score_fixtures.h"
#include "shell_isolation.h"
#include "sphere_points.h"

using namespace Quorvelan;
using score_test::add_atom;
using score_test::make_grid;
using score_test::expect_same;

namespace {

// Plain Euclidean distance between two points. It checks that sphere points lie on their radius
// and rebuilds the isolation rule by hand.
double distance(const Point3& a, const Point3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// A Gaussian blob at (0.2, -0.1, 0.15) on a sloping background: a well fitted
// atom sits at the blob.
float blob(double x, double y, double z) {
  // Squared distance from the blob centre. With exp(-r2 / 0.72) the peak is 2 there, so the value
  // at the centre is 2 + 0.05 * 0.2 - 0.02 * 0.15 = 2.007, and the linear background keeps the map
  // from being symmetric.
  const double r2 = (x - 0.2) * (x - 0.2) + (y + 0.1) * (y + 0.1) + (z - 0.15) * (z - 0.15);
  return static_cast<float>(2.0 * std::exp(-r2 / 0.72) + 0.05 * x - 0.02 * z);
}

// Each test gets a fresh fixture, so changing the oxygen's radius or coordinates in one test does
// not reach the others. Carbon and oxygen share residue ALA 1, and nitrogen is alone in GLY 2.
class QScore : public ::testing::Test {
 protected:
  // Points -4 ... 4 at spacing 0.5.
  std::unique_ptr<OESystem::OEScalarGrid> grid = make_grid(17, 0.0f, 0.5f, blob);
  // mol has to be declared before the atom pointers: members are initialised in declaration order,
  // and each add_atom writes into mol.
  OEChem::OEGraphMol mol;
  OEChem::OEAtomBase* carbon = add_atom(mol, 6, 0.2f, -0.1f, 0.15f, {"ALA", 1});
  OEChem::OEAtomBase* oxygen = add_atom(mol, 8, 1.4f, 0.3f, -0.2f, {"ALA", 1});
  OEChem::OEAtomBase* nitrogen = add_atom(mol, 7, -1.1f, 0.6f, 0.9f, {"GLY", 2});

  // Scores the fixture's molecule against its grid, passing nullptr as qscore's fourth argument
  // and 2.0 as the default resolution.
  DensityScoreResult score(const QScoreOptions& options, double resolution = 2.0) {
    return qscore(mol, *grid, resolution, nullptr, options);
  }
};


// The loop proves nothing when by_atom is empty; in that case only the overall NaN is checked.
void expect_all_nan(const DensityScoreResult& r) {
  for (const auto& [idx, v] : r.by_atom) EXPECT_TRUE(std::isnan(v)) << idx;
  EXPECT_TRUE(std::isnan(r.overall));
}

}  // namespace

// With four points the z values step evenly from -1 to 1 (-1, -1/3, 1/3, 1), so the spiral starts
// at the south pole and ends at the north pole.
TEST(SpherePoints, SpiralFromSouthToNorthPole) {
  const std::vector<Point3> four = sphere_points({0, 0, 0}, 1.0, 4);
  const Point3 expected[] = {{0, 0, -1},
                             {-0.312985, 0.889342, -1.0 / 3},
                             {-0.735005, -0.590471, 1.0 / 3},
                             {0, 0, 1}};
  ASSERT_EQ(four.size(), 4u);
  for (int i = 0; i < 4; ++i)
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(four[i][d], expected[i][d], 5e-7) << i << "," << d;
  EXPECT_NE(four[0][0], 0.0);  // sin(acos(-1)) is not exactly 0

  const Point3 c = {1, 2, 3};
  // One point sits at the centre plus (0, r, 0); two points are the two poles along z; zero or
  // negative counts give no points.
  EXPECT_EQ(sphere_points(c, 2.0, 1), (std::vector<Point3>{{1, 4, 3}}));
  const std::vector<Point3> two = sphere_points(c, 2.0, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NEAR(distance(two[0], {1, 2, 1}), 0.0, 1e-15);
  EXPECT_NEAR(distance(two[1], {1, 2, 5}), 0.0, 1e-15);
  EXPECT_TRUE(sphere_points(c, 2.0, 0).empty());
  EXPECT_TRUE(sphere_points(c, 2.0, -3).empty());
  // Every one of 50 points lies on the sphere of radius 2 about the centre, to 1e-14.
  for (const Point3& p : sphere_points(c, 2.0, 50)) EXPECT_NEAR(distance(p, c), 2.0, 1e-14);
}

TEST(PointCloud, FindsEveryAtomStrictlyWithinTheRadius) {
  OEChem::OEGraphMol mol;
  add_atom(mol, 6, 0, 0, 0);
  OEChem::OEAtomBase* h = add_atom(mol, 1, 1, 0, 0);
  mol.DeleteAtom(add_atom(mol, 6, 0.5f, 0, 0));  // deleted: not in the cloud
  OEChem::OEAtomBase* far = add_atom(mol, 8, 0, 2, 0);
  const auto cloud = build_point_cloud(mol);
  EXPECT_EQ(cloud->point_count, 3u);
  std::vector<unsigned int> found;
  // The search is strict: the origin atom at exactly 1.0 is left out, so only h, at distance 0, is
  // found.
  find_neighbors(*cloud, {1, 0, 0}, 1.0, found);  // the atom at the origin is at exactly 1.0
  EXPECT_EQ(found, (std::vector<unsigned int>{h->GetIdx()}));
  // The result equals far alone even though found still held h, so each query replaces the
  // vector's contents. Only far, at distance 1, is within 1.0001 of (0, 3, 0).
  find_neighbors(*cloud, {0, 3, 0}, 1.0001, found);
  EXPECT_EQ(found, (std::vector<unsigned int>{far->GetIdx()}));

  // An empty cloud also clears found, which still held far from the previous query.
  OEChem::OEGraphMol empty;
  find_neighbors(*build_point_cloud(empty), {0, 0, 0}, 10.0, found);
  EXPECT_TRUE(found.empty());
}

TEST(ShellIsolation, DropsPointsNearOtherAtomsAndResamples) {
  OEChem::OEGraphMol mol;
  OEChem::OEAtomBase* self = add_atom(mol, 6, 0, 0, 0);
  add_atom(mol, 6, 1, 0, 0);
  const auto cloud = build_point_cloud(mol);
  ShellIsolation isolation(*cloud);
  const Point3 centre = {0, 0, 0}, other = {1, 0, 0};
  // A hand-built version of Keep: points of the shell with n points, minus those closer than 1.8
  // to the other atom. The atom itself is not counted.
  auto isolated = [&](int n) {
    std::vector<Point3> kept;
    for (const Point3& p : sphere_points(centre, 2.0, n))
      if (distance(p, other) >= 1.8) kept.push_back(p);
    return kept;
  };
  // If the first sampling kept all eight points, the resampling path would go untested.
  ASSERT_LT(isolated(8).size(), 8u);  // the case needs a resampling
  int n = 10;
  while (isolated(n).size() < 8) n += 2;
  EXPECT_EQ(isolation.Keep(sphere_points(centre, 2.0, 8), centre, 2.0, 8, self->GetIdx()),
            isolated(n));

  // Shells of a lone atom keep every point.
  OEChem::OEGraphMol lone;
  // A lone atom has no other atoms to exclude points, so the shell comes back unchanged.
  OEChem::OEAtomBase* only = add_atom(lone, 6, 0, 0, 0);
  const auto lone_cloud = build_point_cloud(lone);
  ShellIsolation lone_isolation(*lone_cloud);
  EXPECT_EQ(lone_isolation.Keep(sphere_points(centre, 0.5, 8), centre, 0.5, 8, only->GetIdx()),
            sphere_points(centre, 0.5, 8));

  // Neighbours on all six axes cover the whole shell: after the last
  // resampling nothing is left, and the search ends.
  OEChem::OEGraphMol caged;
  OEChem::OEAtomBase* inner = add_atom(caged, 6, 0, 0, 0);
  // Six neighbours at distance 1, one on each side of each axis.
  for (int a = 0; a < 3; ++a)
    for (float s : {-1.0f, 1.0f}) {
      float xyz[3] = {0, 0, 0};
      xyz[a] = s;
      add_atom(caged, 6, xyz[0], xyz[1], xyz[2]);
    }
  const auto caged_cloud = build_point_cloud(caged);
  ShellIsolation caged_isolation(*caged_cloud);
  EXPECT_TRUE(caged_isolation.Keep(sphere_points(centre, 2.0, 8), centre, 2.0, 8, inner->GetIdx())
                  .empty());
}

// The carbon sits on the blob peak, so its samples fall off like the model Gaussian. The residue
// score is the mean of its two atoms, and overall is the mean of all three atoms.
TEST_F(QScore, WellFittedAtomScoresHigh) {
  const DensityScoreResult r = score(QScoreOptions());
  EXPECT_GT(r.by_atom.at(carbon->GetIdx()), 0.9);
  EXPECT_LT(r.by_atom.at(nitrogen->GetIdx()), r.by_atom.at(carbon->GetIdx()));
  const double ala = r.by_residue.at(Residue("ALA", 1, "A"));
  EXPECT_DOUBLE_EQ(ala, (r.by_atom.at(carbon->GetIdx()) + r.by_atom.at(oxygen->GetIdx())) / 2);
  EXPECT_DOUBLE_EQ(r.overall, (r.by_atom.at(carbon->GetIdx()) + r.by_atom.at(oxygen->GetIdx()) +
                               r.by_atom.at(nitrogen->GetIdx())) / 3);
}

// Normalising the map scales and shifts its values, which leaves a correlation unchanged. The two
// runs agree to 1e-12.
TEST_F(QScore, NormalizationDoesNotChangeTheCorrelation) {
  QScoreOptions raw;
  raw.SetNormalizeMap(false);
  const DensityScoreResult a = score(QScoreOptions()), b = score(raw);
  for (const auto& [idx, v] : a.by_atom) EXPECT_NEAR(v, b.by_atom.at(idx), 1e-12);
}

TEST_F(QScore, OuterShellWithinTheTolerance) {
  QScoreOptions o;
  const DensityScoreResult standard = score(o);
  o.SetMaxRadius(2.2);  // 2.5 is not below 2.21: the same four shells
  expect_same(score(o), standard);
  o.SetMaxRadius(1.98);  // 2.0 is not below 1.99: three shells
  EXPECT_NE(score(o).by_atom.at(carbon->GetIdx()), standard.by_atom.at(carbon->GetIdx()));
  QScoreOptions other_sampling;
  other_sampling.SetRadialSampling(static_cast<RadialSampling>(5));  // behaves as FIXED
  expect_same(score(other_sampling), standard);
}

// ADAPTIVE should equal FIXED with step min(resolution / 7, 1) and outer radius twice the carbon's
// 1.7. At resolution 3 that is a step of about 0.4286; at 10 the cap of 1, which here equals the
// coarse grid's spacing, applies.
TEST_F(QScore, AdaptiveShellsFollowRadiusResolutionAndSpacing) {
  auto coarse = make_grid(11, 0.0f, 1.0f, blob);  // spacing 1.0
  QScoreOptions adaptive;
  adaptive.SetRadialSampling(RadialSampling::ADAPTIVE);
  for (double resolution : {3.0, 10.0}) {
    QScoreOptions fixed;  // shells of the carbon: step min(d/7, 1), up to 2 * 1.7
    fixed.SetRadialStep(resolution / 7.0 < 1.0 ? resolution / 7.0 : 1.0);
    fixed.SetMaxRadius(2.0 * 1.7);
    OEChem::OEGraphMol c;
    add_atom(c, 6, 0.2f, -0.1f, 0.15f);
    expect_same(qscore(c, *coarse, resolution, nullptr, adaptive),
                qscore(c, *coarse, resolution, nullptr, fixed));
  }
  // Radius 0: no shell, only identical centre samples.
  OEChem::OEGraphMol zero;
  OEChem::OEAtomBase* flat = add_atom(zero, 6, 0.2f, -0.1f, 0.15f);
  OEChem::OEAtomBase* sized = add_atom(zero, 8, 1.0f, 0.0f, 0.0f);
  sized->SetRadius(1.52);  // keeps the carbon's radius 0
  // With radius 0 every sample is the centre value. Equal samples have no variance, so the
  // correlation is NaN.
  const DensityScoreResult r = qscore(zero, *coarse, 3.0, nullptr, adaptive);
  EXPECT_TRUE(std::isnan(r.by_atom.at(flat->GetIdx())));
  EXPECT_FALSE(std::isnan(r.by_atom.at(sized->GetIdx())));
}

// A lone atom has no neighbour points to drop, so switching isolation off must give identical
// scores.
TEST_F(QScore, SingleAtomIsUnaffectedByIsolation) {
  OEChem::OEGraphMol lone;
  add_atom(lone, 6, 0.2f, -0.1f, 0.15f);
  QScoreOptions no_isolation;
  no_isolation.SetIsolatePoints(false);
  expect_same(qscore(lone, *grid, 2.0, nullptr, QScoreOptions()),
              qscore(lone, *grid, 2.0, nullptr, no_isolation));
}

// The cases are: no shell points; a constant map with no variance; a NaN sigma; and a NaN step,
// which leaves no shells.
TEST_F(QScore, NaNWhereSamplesCannotCorrelate) {
  QScoreOptions none;
  none.SetNumPoints(0);
  expect_all_nan(score(none));
  auto flat = score_test::constant_grid(17, 0.0f, 0.5f, 1.0f);
  expect_all_nan(qscore(mol, *flat, 2.0));
  QScoreOptions nan_sigma;
  nan_sigma.SetSigma(NAN);
  expect_all_nan(score(nan_sigma));
  QScoreOptions nan_step;  // no shell at all: only the identical centre samples
  nan_step.SetRadialStep(NAN);
  expect_all_nan(score(nan_step));

  // In the outer half cell with its one shell point per radius off the map.
  OEChem::OEGraphMol edge;
  // The point 4.2 lies past the last grid point (4.0) but inside the outer bound 4.25.
  add_atom(edge, 6, 4.2f, 4.2f, 4.2f);
  QScoreOptions one_point;
  one_point.SetNumPoints(1);
  expect_all_nan(qscore(edge, *grid, 2.0, nullptr, one_point));
}

// Only the magnitude of sigma matters: -0.6 gives the same scores as the default options.
TEST_F(QScore, SigmaSignDoesNotMatter) {
  QScoreOptions negative;
  negative.SetSigma(-0.6);
  expect_same(score(negative), score(QScoreOptions()));
}

// Every case would make the shell loop endless or unbounded and must throw GridError. A step of
// 1e-20 is too small to change a radius of order 1 in double precision. The unknown sampling value
// behaves like FIXED, so its step of 0 is rejected too.
TEST_F(QScore, RejectsShellsThatWouldNotEnd) {
  struct Case {
    double step, max_radius;
    RadialSampling sampling;
  } cases[] = {{0.0, 2.0, RadialSampling::FIXED},
               {-0.5, 2.0, RadialSampling::FIXED},
               {0.5, INFINITY, RadialSampling::FIXED},
               {1e-20, 2.0, RadialSampling::FIXED},  // the radius would stop growing
               {0.0, 2.0, static_cast<RadialSampling>(5)}};
  for (const Case& c : cases) {
    QScoreOptions o;
    o.SetRadialStep(c.step);
    o.SetMaxRadius(c.max_radius);
    o.SetRadialSampling(c.sampling);
    EXPECT_THROW(score(o), GridError) << c.step << " " << c.max_radius;
  }
  // ADAPTIVE ignores the fixed step but needs finite radii of atoms on the map.
  QScoreOptions adaptive;
  adaptive.SetRadialSampling(RadialSampling::ADAPTIVE);
  adaptive.SetRadialStep(0.0);
  // An infinite radius on an atom inside the map throws. Moved to x = 40, far past the outer bound
  // 4.25, the same atom just scores NaN.
  oxygen->SetRadius(INFINITY);
  EXPECT_THROW(score(adaptive), GridError);
  float xyz[3] = {40, 0, 0};
  mol.SetCoords(oxygen, xyz);
  EXPECT_TRUE(std::isnan(score(adaptive).by_atom.at(oxygen->GetIdx())));
}
