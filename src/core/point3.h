// A point in Cartesian space (ångström), as the Q-score's samples use it,
// and the test for a position that has a place in space at all.
#pragma once

#include <array>  // std::array
#include <cmath>  // std::isfinite

namespace Quorvelan {

using Point3 = std::array<double, 3>;

// Whether all three coordinates (Cartesian or fractional, of any floating
// type) are finite: an atom at a NaN or infinite coordinate has no place in
// a map or a cell.
template <typename Coordinates>
bool finite_position(const Coordinates& xyz) {
  return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

}  // namespace Quorvelan
