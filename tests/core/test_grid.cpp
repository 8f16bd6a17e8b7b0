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
  auto plain = [this](double x) { return interpolate_density(grid, x, 0.0, 0.0, kDefault); };
  // Along x in the cell that closes a whole period of 5: from the last point
  // (x = 2) to the first one again (x = 3 = -2 + 5), at fraction f.
  auto closing = [](double f) {
    const double last = value(4, 2, 2), first = value(0, 2, 2);
    return double{static_cast<float>(last + (first - last) * f)};
  };
  const double f22 = double{2.2f} - 2.0;  // fraction of x = 2.2 in single precision
  const double inf = INFINITY;
  struct Case {
    double x, px, py, pz;
    double expected;
  } cases[] = {
      // Periods 5: the grid holds exactly one period on each axis.
      {5.5, 5, 5, 5, plain(0.5)},
      {-4.5, 5, 5, 5, plain(0.5)},
      {0.5 + 5e6, 5, 5, 5, plain(0.5)},
      {-2.0, 5, 5, 5, value(0, 2, 2)},
      {2.0, 5, 5, 5, value(4, 2, 2)},  // the last point has a cell now
      {2.2, 5, 5, 5, closing(f22)},
      {2.5, 5, 5, 5, closing(0.5)},   // the upper outer bound
      {-2.5, 5, 5, 5, closing(0.5)},  // the lower outer bound wraps up to 2.5
      {12.2, 5, 5, 5, closing(f22)},
      {-7.8, 5, 5, 5, closing(f22)},
      {3.0, 5, 5, 5, value(0, 2, 2)},  // origin + period is the first point again
      // Within a thousandth of a spacing the grid still counts as one period.
      {2.5, 5.0009, 5, 5, closing(0.5)},
      {7.5009, 5.0009, 5, 5, closing(0.5)},
      // ... and its last hair, just beyond the last cell, belongs to the first.
      {3.0005, 5.0009, 5, 5,
       double{static_cast<float>(value(0, 2, 2) + (double{3.0005f} - 3.0))}},
      // A grid shorter than the period: beyond its last complete cell the
      // default, rounded inside the outer bounds and unchanged beyond them.
      {5.5, 7, 5, 5, plain(-1.5)},
      {2.2, 7, 5, 5, kDefaultRounded},
      {2.7, 7, 5, 5, kDefault},
      {-2.3, 7, 5, 5, kDefault},  // wraps to 4.7
      {2.2, 5.0011, 5, 5, kDefaultRounded},
      {2.5, 5.0011, 5, 5, kDefault},
      // A grid longer than the period: wrapped into [-2, 2), every point
      // has a complete cell of the grid as it is.
      {2.3, 4, 5, 5, plain(-1.7)},
      {-2.3, 4, 5, 5, plain(1.7)},
      {2.0, 4, 5, 5, value(0, 2, 2)},
      // Coordinates that cannot be wrapped are outside.
      {NAN, 5, 5, 5, kDefault},
      {inf, 5, 5, 5, kDefault},
      // A period of 0 or NaN on any axis leaves the point outside.
      {0.5, 0, 5, 5, kDefault},
      {0.5, 5, NAN, 5, kDefault},
      {0.5, 5, 5, 0, kDefault},
      {2.5, 5, 0, 5, kDefault},
      // A negative period wraps from the lower outer bound, but moves points
      // below it further down; its half cells keep no value.
      {5.5, -5, 5, 5, plain(0.5)},
      {-4.5, -5, 5, 5, kDefault},
      {2.2, -5, 5, 5, kDefaultRounded},
      {-2.3, -5, 5, 5, kDefaultRounded},
      // An infinite period does not wrap.
      {0.5, inf, 5, 5, plain(0.5)},
      {2.2, inf, 5, 5, kDefaultRounded},
      {7.0, inf, 5, 5, kDefault},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(interpolate_density_periodic(grid, c.x, 0.0, 0.0, c.px, c.py, c.pz, kDefault),
                     c.expected)
        << c.x << " periods " << c.px << ", " << c.py << ", " << c.pz;
  EXPECT_DOUBLE_EQ(interpolate_density_periodic(grid, 0.25, -0.75 + 10, 1.5 - 15, 5, 5, 5),
                   interpolate_density(grid, 0.25, -0.75, 1.5));
}

TEST_F(SmallGrid, PeriodicClosingCellsOnEveryAxis) {
  // The corner cell closing all three periods: the mean of its eight
  // corners, which the linear field puts at the middle index.
  EXPECT_DOUBLE_EQ(interpolate_density_periodic(grid, 2.5, 2.5, 2.5, 5, 5, 5, kDefault),
                   value(2, 2, 2));
  EXPECT_DOUBLE_EQ(interpolate_density_periodic(grid, 2.5, -2.5, 0.5, 5, 5, 5, kDefault),
                   value(2, 2, 2.5));
  // Each axis keeps its own rule: y without a whole period has no cell at 2.2.
  EXPECT_DOUBLE_EQ(interpolate_density_periodic(grid, 2.5, 2.2, 0, 5, -5, 5, kDefault),
                   kDefaultRounded);
  EXPECT_DOUBLE_EQ(interpolate_density_periodic(grid, 2.5, 2.2, 0, 5, 7, 5, kDefault),
                   kDefaultRounded);
}

TEST(PeriodicInterpolation, TinyWholePeriodGrids) {
  // One point per axis holding a period: the same value everywhere.
  OESystem::OEScalarGrid one(1, 1, 1, 0.5f, 0.5f, 0.5f, 1.0f);
  one.SetValue(0, 0, 0, 3.0f);
  for (double x : {-7.3, 0.0, 0.5, 0.99, 1.0, 12.25})
    EXPECT_EQ(interpolate_density_periodic(one, x, -x, 2 * x, 1, 1, 1, kDefault), 3.0) << x;
  // Two points at 0 and 1, period 2: the closing cell runs from 1 back to 0.
  OESystem::OEScalarGrid two(2, 1, 1, 0.5f, 0.0f, 0.0f, 1.0f);
  two.SetValue(0, 0, 0, 1.0f);
  two.SetValue(1, 0, 0, 5.0f);
  EXPECT_EQ(interpolate_density_periodic(two, 1.25, 0, 0, 2, 1, 1), 4.0);
  EXPECT_EQ(interpolate_density_periodic(two, -0.25, 0, 0, 2, 1, 1), 2.0);
  EXPECT_EQ(interpolate_density_periodic(two, 0.5, 7, 7, 2, 1, 1), 3.0);
}

TEST(PeriodicInterpolation, WholePeriodGridKeepsItsPlainValuesAndFirstPoint) {
  // A centre and spacing that are not exact in binary, so that the points'
  // cell coordinates carry rounding (along x and z the first point's comes
  // out a hair below 0): every grid point must still give its own value, the
  // first one included, and every point with a complete cell the plain
  // interpolation bit for bit.
  const unsigned n = 7;
  OESystem::OEScalarGrid grid(n, n, n, 2.9f, 0.7f, 5.55f, 0.3f);
  for (unsigned i = 0; i < n * n * n; ++i) grid.GetValues()[i] = static_cast<float>(1 + i % 11);
  const GridParams p = get_grid_params(grid);
  const double period = n * p.spacing;
  for (unsigned i = 0; i < n; ++i) {
    const double x = p.x_origin + i * p.spacing, y = p.y_origin + 3 * p.spacing,
                 z = p.z_origin + i * p.spacing;
    EXPECT_NEAR(interpolate_density_periodic(grid, x, y, z, period, period, period, kDefault),
                grid.GetValue(i, 3, i), 1e-5)
        << i;
  }
  // Single-precision coordinates, so that wrapping leaves them exact.
  auto single = [](double c) { return double{static_cast<float>(c)}; };
  for (double f : {0.1, 0.37, 0.5, 0.93}) {
    const double x = single(p.x_origin + (1 + f) * p.spacing),
                 y = single(p.y_origin + (4 + f) * p.spacing),
                 z = single(p.z_origin + (2 + f) * p.spacing);
    EXPECT_EQ(interpolate_density_periodic(grid, x, y, z, period, period, period, kDefault),
              interpolate_density(grid, x, y, z, kDefault))
        << f;
  }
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
