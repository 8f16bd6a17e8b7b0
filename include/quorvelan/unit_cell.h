// The crystal's unit cell: edge lengths and angles, volume, and the matrices
// that convert between Cartesian and fractional coordinates (a along x, b in
// the xy plane, c completing a right-handed set).
#pragma once

#include <array>   // std::array
#include <string>  // ToString

namespace Quorvelan {

struct UnitCell {
  double a = 0.0;  // ångström
  double b = 0.0;
  double c = 0.0;
  double alpha = 90.0;  // degrees, between b and c
  double beta = 90.0;   // between a and c
  double gamma = 90.0;  // between a and b

  UnitCell() = default;
  UnitCell(double a, double b, double c, double alpha, double beta, double gamma);

  // Degenerate cells give infinities or NaN; nothing is validated.
  double Volume() const;
  // Row-major; maps fractional to Cartesian coordinates.
  std::array<double, 9> OrthogonalizationMatrix() const;
  // Row-major; maps Cartesian to fractional coordinates.
  std::array<double, 9> DeorthogonalizationMatrix() const;
  std::array<double, 3> FractionalToCartesian(double x, double y, double z) const;
  std::array<double, 3> CartesianToFractional(double x, double y, double z) const;

  // "UnitCell(a=50.5, b=60, c=70.25, alpha=90, beta=100, gamma=90)"
  std::string ToString() const;

  // Exact comparison of the six fields: a NaN field makes cells unequal.
  bool operator==(const UnitCell& other) const;
  bool operator!=(const UnitCell& other) const { return !(*this == other); }
};

}  // namespace Quorvelan
