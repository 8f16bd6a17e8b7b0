// Grid utilities: geometry parameters, the inside test, interpolation (plain,
// periodic, batched) and the grid points within a sphere.
#include <gtest/gtest.h>

#include <cmath>      // NAN, INFINITY
#include <cstdint>    // SIZE_MAX
#include <limits>     // std::numeric_limits
#include <stdexcept>  // std::length_error
#include <vector>     // coordinate lists

#include "oesystem.h"
#include "quorvelan/errors.h"
#include "quorvelan/grid.h"

using namespace Quorvelan;

namespace {

// Five points per axis at -2..2 (outer bounds -2.5 and 2.5), spacing 1. The
// value of point (ix, iy, iz) is linear in the indices, so trilinear
// interpolation of it is exact and easy to predict.
class SmallGrid : public ::testing::Test {
 protected:
  SmallGrid() : grid(5, 5, 5, 0.0f, 0.0f, 0.0f, 1.0f) {
    for (unsigned iz = 0; iz < 5; ++iz)
      for (unsigned iy = 0; iy < 5; ++iy)
        for (unsigned ix = 0; ix < 5; ++ix) grid.SetValue(ix, iy, iz, value(ix, iy, iz));
  }
  static float value(double ix, double iy, double iz) {
    return static_cast<float>(ix + 10.0 * iy + 100.0 * iz + 0.25);
  }
  static unsigned flat(unsigned ix, unsigned iy, unsigned iz) { return ix + 5 * (iy + 5 * iz); }

  OESystem::OEScalarGrid grid;
};

// A default whose single-precision rounding differs from it, so that every
// case shows whether the default came back unchanged or rounded.
constexpr double kDefault = 0.1;
const double kDefaultRounded = static_cast<double>(static_cast<float>(kDefault));

}  // namespace

TEST(GridParams, DefaultIsAllZero) {
  const GridParams p;
  EXPECT_EQ(p.x_origin, 0.0);
  EXPECT_EQ(p.z_origin, 0.0);
  EXPECT_EQ(p.x_dim, 0u);
  EXPECT_EQ(p.z_dim, 0u);
  EXPECT_EQ(p.spacing, 0.0);
}

TEST_F(SmallGrid, GridParamsReportFirstPointDimsAndSpacing) {
  const GridParams p = get_grid_params(grid);
  EXPECT_EQ(p.x_origin, -2.0);
  EXPECT_EQ(p.y_origin, -2.0);
  EXPECT_EQ(p.z_origin, -2.0);
  EXPECT_EQ(p.x_dim, 5u);
  EXPECT_EQ(p.y_dim, 5u);
  EXPECT_EQ(p.z_dim, 5u);
  EXPECT_EQ(p.spacing, 1.0);
}

TEST(GridParams, OriginIsComputedInSinglePrecision) {
  // dims 4, 7, 0; centre 0.1, 0.1, 0; spacing 0.3.
  const OESystem::OEScalarGrid grid(4, 7, 0, 0.1f, 0.1f, 0.0f, 0.3f);
  const GridParams p = get_grid_params(grid);
  const float x_origin = (-(3.0f * 0.5f)) * 0.3f + 0.1f;
  EXPECT_EQ(p.x_origin, static_cast<double>(x_origin));
  EXPECT_NE(p.x_origin, -1.5 * static_cast<double>(0.3f) + static_cast<double>(0.1f));
  EXPECT_EQ(p.y_origin, static_cast<double>((-(6.0f * 0.5f)) * 0.3f + 0.1f));
  // An empty axis: dim - 1 wraps to 2^32 - 1 as an unsigned value.
  EXPECT_EQ(p.z_origin, static_cast<double>(-2147483648.0f * 0.3f));
  EXPECT_EQ(p.spacing, static_cast<double>(0.3f));
}

TEST_F(SmallGrid, InsideTestIncludesLowerAndExcludesUpperBound) {
  struct Case {
    float x, y, z;
    bool inside;
  } cases[] = {
      {-2.5f, -2.5f, -2.5f, true},  {2.5f, 0.0f, 0.0f, false},    {0.0f, 2.5f, 0.0f, false},
      {0.0f, 0.0f, 2.5f, false},    {-2.6f, 0.0f, 0.0f, false},   {0.0f, -2.6f, 0.0f, false},
      {0.0f, 0.0f, -2.6f, false},   {2.4999998f, 2.4999998f, 2.4999998f, true},
      {NAN, 0.0f, 0.0f, false},     {0.0f, 0.0f, NAN, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(grid_contains(grid, c.x, c.y, c.z), c.inside) << c.x << ", " << c.y << ", " << c.z;
}

TEST_F(SmallGrid, InterpolateDensity) {
  struct Case {
    double x, y, z;
    double expected;
  } cases[] = {
      // Inside the bounds but without a complete cell: the rounded default.
      {-2.5, 0.0, 0.0, kDefaultRounded},
      {2.0, 0.0, 0.0, kDefaultRounded},
      {0.0, 0.0, -2.5, kDefaultRounded},
      {0.0, 2.2, 0.0, kDefaultRounded},
      // Outside: the default unchanged.
      {2.5, 0.0, 0.0, kDefault},
      {0.0, 2.5, 0.0, kDefault},
      {0.0, 0.0, -2.7, kDefault},
      {NAN, 0.0, 0.0, kDefault},
      {0.0, 0.0, INFINITY, kDefault},
      // The bounds apply after rounding to single precision.
      {2.5 - 1e-12, 0.0, 0.0, kDefault},
      {-2.5 - 1e-12, 0.0, 0.0, kDefaultRounded},
      // A grid point gives its stored value exactly; between points the
      // linear field is reproduced and rounded once.
      {-2.0, 0.0, 0.0, value(0, 2, 2)},
      {0.5, 0.0, 0.0, static_cast<float>((double{value(2, 2, 2)} + value(3, 2, 2)) / 2)},
      {0.25, -0.75, 1.5, value(2.25, 1.25, 3.5)},
      {-1.999, 1.999, -1.999, value(2 + double{-1.999f}, 2 + double{1.999f}, 2 + double{-1.999f})},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(interpolate_density(grid, c.x, c.y, c.z, kDefault), c.expected)
        << c.x << ", " << c.y << ", " << c.z;
  EXPECT_EQ(interpolate_density(grid, 2.5, 0.0, 0.0), 0.0);
}

TEST_F(SmallGrid, InterpolateDensityPeriodic) {
  const double plain = interpolate_density(grid, 0.5, 0.0, 0.0, kDefault);
  struct Case {
    double x, px, py, pz;
    double expected;
  } cases[] = {
      {5.5, 5, 5, 5, plain},
      {-4.5, 5, 5, 5, plain},
      {0.5 + 5e6, 5, 5, 5, plain},
      // Exactly one period above the lower bound lands on the lower bound.
      {2.5, 5, 5, 5, kDefaultRounded},
      // A period of 0 or NaN on any axis leaves the point outside.
      {0.5, 0, 5, 5, kDefault},
      {0.5, 5, NAN, 5, kDefault},
      {0.5, 5, 5, 0, kDefault},
      // A negative period wraps from above, but moves points below the
      // lower bound further down.
      {5.5, -5, 5, 5, plain},
      {-4.5, -5, 5, 5, kDefault},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(interpolate_density_periodic(grid, c.x, 0.0, 0.0, c.px, c.py, c.pz, kDefault),
                     c.expected)
        << c.x << " periods " << c.px << ", " << c.py << ", " << c.pz;
  EXPECT_DOUBLE_EQ(interpolate_density_periodic(grid, 0.25, -0.75 + 10, 1.5 - 15, 5, 5, 5),
                   interpolate_density(grid, 0.25, -0.75, 1.5));
}

TEST_F(SmallGrid, BatchFormsMatchSingleCallsAndIgnoreExtraCoordinates) {
  const std::vector<double> coords = {0.5, 0, 0, -2.5, 0, 0, 5.5, 1, 1, 99};
  EXPECT_EQ(interpolate_density_batch(grid, coords, 3, kDefault),
            (std::vector<double>{interpolate_density(grid, 0.5, 0, 0, kDefault),
                                 interpolate_density(grid, -2.5, 0, 0, kDefault),
                                 interpolate_density(grid, 5.5, 1, 1, kDefault)}));
  EXPECT_EQ(interpolate_density_periodic_batch(grid, coords, 3, 5, 5, 5, kDefault),
            (std::vector<double>{interpolate_density_periodic(grid, 0.5, 0, 0, 5, 5, 5, kDefault),
                                 interpolate_density_periodic(grid, -2.5, 0, 0, 5, 5, 5, kDefault),
                                 interpolate_density_periodic(grid, 5.5, 1, 1, 5, 5, 5, kDefault)}));
  EXPECT_TRUE(interpolate_density_batch(grid, coords, 0).empty());
  EXPECT_TRUE(interpolate_density_batch(grid, {}, 0).empty());
  EXPECT_TRUE(interpolate_density_periodic_batch(grid, {}, 0, 5, 5, 5).empty());
}

TEST_F(SmallGrid, BatchFormsRefuseTooFewCoordinates) {
  const std::vector<double> eight(8, 0.0);
  struct Case {
    size_t n_points;
    bool length_error;
  } cases[] = {
      {3, false},
      {1000000000, false},  // refused before anything is allocated
      // 3 * n_points wraps around to a small number here.
      {SIZE_MAX / 3 + 1, true},
      {SIZE_MAX, true},
  };
  for (const Case& c : cases) {
    if (c.length_error) {
      EXPECT_THROW(interpolate_density_batch(grid, eight, c.n_points), std::length_error);
      EXPECT_THROW(interpolate_density_periodic_batch(grid, eight, c.n_points, 5, 5, 5),
                   std::length_error);
    } else {
      EXPECT_THROW(interpolate_density_batch(grid, eight, c.n_points), GridError);
      EXPECT_THROW(interpolate_density_periodic_batch(grid, eight, c.n_points, 5, 5, 5), GridError);
    }
  }
  try {
    interpolate_density_batch(grid, eight, 3);
    FAIL() << "no GridError";
  } catch (const GridError& e) {
    EXPECT_STREQ(e.what(),
                 "interpolate_density_batch: n_points is 3 but coords holds only 8 values (3 per "
                 "point needed)");
  }
}

TEST_F(SmallGrid, AtomGridPoints) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, z, radius;
    std::vector<unsigned> expected;
  } cases[] = {
      {0, 0, 0, 0, {flat(2, 2, 2)}},
      // Neighbours at exactly the radius count; x outermost, z fastest.
      {0, 0, 0, 1,
       {flat(1, 2, 2), flat(2, 1, 2), flat(2, 2, 1), flat(2, 2, 2), flat(2, 2, 3), flat(2, 3, 2),
        flat(3, 2, 2)}},
      {0.1, 0, 0, 0.5, {flat(2, 2, 2)}},
      {0.5, 0, 0, 0.5, {flat(2, 2, 2), flat(3, 2, 2)}},
      // Partly outside: only the points inside the grid.
      {-2, -2, -2, 1, {flat(0, 0, 0), flat(0, 0, 1), flat(0, 1, 0), flat(1, 0, 0)}},
      {2.4, 2.4, 2.4, 0.8, {flat(4, 4, 4)}},
      // Wholly outside, NaN, or bounds far beyond 32 bits: nothing.
      {10, 0, 0, 1, {}},
      {-3.2, 0, 0, 1, {}},
      {NAN, 0, 0, 1, {}},
      {0, 0, 0, NAN, {}},
      {1e12, 0, 0, 1, {}},
      {0, -1e15, 0, 1e3, {}},
      {0, 0, inf, 1, {}},
      {inf, 0, 0, inf, {}},  // inf - inf: a NaN lower bound
  };
  for (const Case& c : cases)
    EXPECT_EQ(get_atom_grid_points(grid, c.x, c.y, c.z, c.radius), c.expected)
        << c.x << ", " << c.y << ", " << c.z << " r " << c.radius;
}

TEST_F(SmallGrid, AtomGridPointsClampHugeSpheresToTheGrid) {
  for (double radius : {1e12, std::numeric_limits<double>::infinity()}) {
    const std::vector<unsigned> all = get_atom_grid_points(grid, 0, 0, 0, radius);
    ASSERT_EQ(all.size(), 125u) << radius;
    EXPECT_EQ(all.front(), flat(0, 0, 0));
    EXPECT_EQ(all[1], flat(0, 0, 1));
    EXPECT_EQ(all.back(), flat(4, 4, 4));
  }
  // Its upper x bound lies beyond 32 bits; the planes x = -1 .. 2 are reached.
  EXPECT_EQ(get_atom_grid_points(grid, 1e10, 0, 0, 1e10 + 1.5).size(), 4u * 5 * 5);
}

TEST(AtomGridPoints, FlatIndexUsesEachAxisDimension) {
  // Points at x -1..1, y -1.5..1.5, z -2..2.
  const OESystem::OEScalarGrid grid(3, 4, 5, 0.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(get_atom_grid_points(grid, 1, 1.5, 2, 0), std::vector<unsigned>{2 + 3 * (3 + 4 * 4)});
  EXPECT_EQ(get_atom_grid_points(grid, -1, -1.5, -1, 0), std::vector<unsigned>{3 * 4 * 1});
  const OESystem::OEScalarGrid empty;
  EXPECT_TRUE(get_atom_grid_points(empty, 0, 0, 0, 100).empty());
}

TEST(Interpolation, EmptyGridGivesTheDefault) {
  const OESystem::OEScalarGrid empty;
  EXPECT_EQ(interpolate_density(empty, 0, 0, 0, kDefault), kDefault);
  EXPECT_EQ(interpolate_density_periodic(empty, 0, 0, 0, 1, 1, 1, kDefault), kDefault);
}
