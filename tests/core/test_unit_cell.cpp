// Unit cell: volume, conversion matrices, round trips and text form.
#include <gtest/gtest.h>

#include <cmath>  // std::isnan, std::isfinite

#include "quorvelan/unit_cell.h"

using Quorvelan::UnitCell;

TEST(UnitCell, OrthorhombicCellIsDiagonal) {
  const UnitCell cell(10, 20, 30, 90, 90, 90);
  // With all three angles at 90 degrees the volume is the product of the edges, 10 * 20 * 30 =
  // 6000.
  EXPECT_NEAR(cell.Volume(), 6000.0, 1e-9);
  const std::array<double, 9> m = cell.OrthogonalizationMatrix();
  const double diagonal[9] = {10, 0, 0, 0, 20, 0, 0, 0, 30};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], diagonal[i], 1e-13) << i;
  // With a diagonal matrix each Cartesian coordinate is divided by its edge: 5/10 = 0.5, 5/20 =
  // 0.25 and 5/30 = 1/6.
  const std::array<double, 3> f = cell.CartesianToFractional(5, 5, 5);
  EXPECT_NEAR(f[0], 0.5, 1e-15);
  EXPECT_NEAR(f[1], 0.25, 1e-15);
  EXPECT_NEAR(f[2], 1.0 / 6.0, 1e-15);
}

TEST(UnitCell, ConversionsInvertEachOtherOnObliqueCells) {
  // The first cell has only beta oblique, while the second has all three angles away from 90.
  const UnitCell cells[] = {{9.643, 9.609, 19.029, 90, 101.22, 90}, {50, 60, 70, 80, 95, 110}};
  for (const UnitCell& cell : cells) {
    // The point has negative and greater-than-one fractional coordinates, so the round trip is
    // checked outside the first cell too.
    const std::array<double, 3> p = {0.3, -0.7, 1.9};
    const std::array<double, 3> c = cell.FractionalToCartesian(p[0], p[1], p[2]);
    const std::array<double, 3> back = cell.CartesianToFractional(c[0], c[1], c[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], p[i], 1e-14);
    // The matrices are each other's inverse and the volume is det(M).
    const std::array<double, 9> m = cell.OrthogonalizationMatrix();
    const std::array<double, 9> inv = cell.DeorthogonalizationMatrix();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0;
        // Both matrices are read row-major, so this sums row i of M against column j of its
        // inverse.
        for (int k = 0; k < 3; ++k) s += m[3 * i + k] * inv[3 * k + j];
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
      }
    // The diagonal product stands for det(M), which holds when M is triangular; the tolerance
    // scales with the volume.
    EXPECT_NEAR(m[0] * m[4] * m[8], cell.Volume(), 1e-9 * cell.Volume());
  }
}

TEST(UnitCell, DegenerateCellsGiveNonFiniteValuesWithoutError) {
  // A default cell is expected to report zero volume and to give non-finite fractional coordinates
  // instead of throwing.
  const UnitCell empty;
  EXPECT_EQ(empty.Volume(), 0.0);
  const std::array<double, 3> f = empty.CartesianToFractional(1, 2, 3);
  EXPECT_FALSE(std::isfinite(f[0]));
  // Three 150-degree angles cannot close a cell, and the volume is expected to come out NaN
  // without an error.
  EXPECT_TRUE(std::isnan(UnitCell(10, 10, 10, 150, 150, 150).Volume()));
}

TEST(UnitCell, ToStringUsesSixSignificantDigits) {
  EXPECT_EQ(UnitCell(50.5, 60, 70.25, 90, 100, 90).ToString(),
            "UnitCell(a=50.5, b=60, c=70.25, alpha=90, beta=100, gamma=90)");
  // Six significant digits round 123.4567891 to 123.457, and whole numbers such as 60 print with
  // no trailing zeros.
  EXPECT_EQ(UnitCell(123.4567891, 1, 1, 90, 90, 90).ToString(),
            "UnitCell(a=123.457, b=1, c=1, alpha=90, beta=90, gamma=90)");
}

TEST(UnitCell, EqualityIsExactAndNaNNeverEqual) {
  const UnitCell cell(10, 20, 30, 90, 90, 90);
  EXPECT_TRUE(cell == UnitCell(10, 20, 30, 90, 90, 90));
  // A gamma that differs by only 1e-7 still counts as different, because the comparison has no
  // tolerance.
  EXPECT_TRUE(cell != UnitCell(10, 20, 30, 90, 90, 90.0000001));
  const UnitCell nan_cell(NAN, 1, 1, 90, 90, 90);
  const UnitCell copy = nan_cell;
  // A NaN field makes a cell unequal even to its own copy, so == is false and != is true.
  EXPECT_FALSE(nan_cell == copy);
  EXPECT_TRUE(nan_cell != copy);
}
