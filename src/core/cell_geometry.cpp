// The calculator's cell geometry: matrices and volume with exact right angles.
#include "cell_geometry.h"

#include <cmath>  // std::cos, std::sin, std::sqrt

namespace Quorvelan {

namespace {

// Pi divided by 180.
constexpr double kDegreesToRadians = 0.017453292519943295;

// At 90 degrees the result is an exact 0.0 instead of the small remainder std::cos leaves, so
// right-angle terms drop out exactly.
double cos_degrees(double angle) { return angle == 90.0 ? 0.0 : std::cos(angle * kDegreesToRadians); }
double sin_degrees(double angle) { return angle == 90.0 ? 1.0 : std::sin(angle * kDegreesToRadians); }

}  // namespace

CellGeometry cell_geometry(const UnitCell& cell) {
  CellGeometry g;
  g.a = cell.a;
  g.b = cell.b;
  g.c = cell.c;
  // Exact comparison: only angles stored as exactly 90.0 take the orthogonal path.
  g.orthogonal = cell.alpha == 90.0 && cell.beta == 90.0 && cell.gamma == 90.0;
  const double ca = cos_degrees(cell.alpha), cb = cos_degrees(cell.beta), cg = cos_degrees(cell.gamma);
  const double sg = sin_degrees(cell.gamma);
  const double a = cell.a, b = cell.b, c = cell.c;
  // The synthesis of an orthogonal cell has always divided by b·a·c.
  g.volume = g.orthogonal ? b * a * c
                          : std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg) * (a * b * c);
  const double v = g.volume;
  // For a = 10, b = 20, c = 30 this gives a volume of 6000 and diagonal fractional factors of 0.1,
  // 0.05 and 1/30.
  if (g.orthogonal) {
    g.to_cartesian = {a, 0.0, 0.0, 0.0, b, 0.0, 0.0, 0.0, c};
    g.to_fractional = {1.0 / a, 0.0, 0.0, 0.0, 1.0 / b, 0.0, 0.0, 0.0, 1.0 / c};
    return g;
  }
  // Row-major with a along x; for a = b = c = 10, gamma = 120 and alpha = beta = 90, the first row
  // is 10, -5, 0 and the volume is about 866.
  g.to_cartesian = {a,   b * cg, c * cb,
                    0.0, b * sg, c * (ca - cb * cg) / sg,
                    0.0, 0.0,    v / (a * b * sg)};
  g.to_fractional = {1.0 / a, -cg / (a * sg), b * c * (cg * (ca - cb * cg) / sg - sg * cb) / v,
                     0.0,     1.0 / (b * sg), -a * c * (ca - cb * cg) / (sg * v),
                     0.0,     0.0,            a * b * sg / v};
  return g;
}

}  // namespace Quorvelan
