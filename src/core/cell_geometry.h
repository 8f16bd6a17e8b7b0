// The geometry of a unit cell as the density calculator uses it: whether the
// cell is orthogonal, the Cartesian-to-fractional matrix M and its inverse O
// (upper triangular, row-major), the volume, and reflection lengths
// s² = |Mᵀ·h|² from the reciprocal metric.
//
// Angles of exactly 90° enter with a cosine of exactly 0 (the library's
// cos(π/2) is 6e-17), so that an axis that is perpendicular to the others
// has exact zeros in M and O and its coupling terms vanish.
#pragma once

#include <array>  // std::array
#include <cmath>  // std::sqrt

#include "quorvelan/unit_cell.h"  // UnitCell

namespace Quorvelan {

struct CellGeometry {
  double a, b, c;
  // All three angles exactly 90°: every step keeps the arithmetic of the
  // lengths alone.
  bool orthogonal;
  std::array<double, 9> to_fractional;  // M
  std::array<double, 9> to_cartesian;   // O = M⁻¹
  double volume;

  // s² = |Mᵀ·(h, k, l)|² = u² + v² + w² with u = M00·h, v = M01·h + M11·k,
  // w = M02·h + M12·k + M22·l. Exact negation of (h, k, l) gives the same bits.
  double reciprocal_length_squared(double h, double k, double l) const {
    const std::array<double, 9>& m = to_fractional;
    const double u = m[0] * h;
    const double v = m[1] * h + m[4] * k;
    const double w = m[2] * h + m[5] * k + m[8] * l;
    return u * u + v * v + w * w;
  }

  // Every point lies within this distance of a lattice point: half the
  // diagonal of the box of the cell's heights o00, o11, o22 (place the point
  // within half a period along c, then b within its plane, then a). For a
  // cell with three right angles it is the covering radius itself.
  double covering_radius_bound() const {
    const std::array<double, 9>& o = to_cartesian;
    return 0.5 * std::sqrt(o[0] * o[0] + o[4] * o[4] + o[8] * o[8]);
  }

  std::array<double, 3> cartesian(double u, double v, double w) const {
    const std::array<double, 9>& o = to_cartesian;
    return {o[0] * u + o[1] * v + o[2] * w, o[4] * v + o[5] * w, o[8] * w};
  }
};

CellGeometry cell_geometry(const UnitCell& cell);

}  // namespace Quorvelan
