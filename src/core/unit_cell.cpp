// Unit cell: volume, orthogonalisation matrices and coordinate conversion.
// Every call derives the trigonometric values afresh; nothing is cached.
#include "quorvelan/unit_cell.h"

#include <cmath>    // std::cos, std::sin, std::sqrt
#include <sstream>  // std::ostringstream

namespace Quorvelan {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// Only the sine of gamma is kept, because gamma's sine is the only one the two matrices divide by.
struct CellTrig {
  double cos_alpha, cos_beta, cos_gamma, sin_gamma;
};

CellTrig cell_trig(const UnitCell& cell) {
  return {std::cos(cell.alpha * kDegreesToRadians), std::cos(cell.beta * kDegreesToRadians),
          std::cos(cell.gamma * kDegreesToRadians), std::sin(cell.gamma * kDegreesToRadians)};
}

// V = abc·sqrt(1 − cos²α − cos²β − cos²γ + 2·cosα·cosβ·cosγ). With three right angles every cosine
// is 0, so V = abc. Angles that cannot close a cell make the radicand negative, and std::sqrt then
// returns NaN.
double cell_volume(const UnitCell& cell, const CellTrig& t) {
  return std::sqrt(1.0 - t.cos_alpha * t.cos_alpha - t.cos_beta * t.cos_beta -
                   t.cos_gamma * t.cos_gamma + 2.0 * t.cos_alpha * t.cos_beta * t.cos_gamma) *
         (cell.a * cell.b * cell.c);
}

// m is row-major, so each output coordinate is one row of m dotted with (x, y, z).
std::array<double, 3> multiply(const std::array<double, 9>& m, double x, double y, double z) {
  return {m[0] * x + m[1] * y + m[2] * z, m[3] * x + m[4] * y + m[5] * z,
          m[6] * x + m[7] * y + m[8] * z};
}

}  // namespace

UnitCell::UnitCell(double a, double b, double c, double alpha, double beta, double gamma)
    : a(a), b(b), c(c), alpha(alpha), beta(beta), gamma(gamma) {}

double UnitCell::Volume() const { return cell_volume(*this, cell_trig(*this)); }

// An upper-triangular matrix with a along Cartesian x and b in the xy plane. For right angles it
// reduces to diag(a, b, c), since v/(a·b·1) = c.
std::array<double, 9> UnitCell::OrthogonalizationMatrix() const {
  const CellTrig t = cell_trig(*this);
  const double v = cell_volume(*this, t);
  return {a,   b * t.cos_gamma, c * t.cos_beta,
          0.0, b * t.sin_gamma, c * (t.cos_alpha - t.cos_beta * t.cos_gamma) / t.sin_gamma,
          0.0, 0.0,             v / (a * b * t.sin_gamma)};
}

// The exact inverse of the upper-triangular orthogonalisation matrix, entry by entry. For right
// angles it is diag(1/a, 1/b, 1/c).
std::array<double, 9> UnitCell::DeorthogonalizationMatrix() const {
  const CellTrig t = cell_trig(*this);
  const double v = cell_volume(*this, t);
  return {1.0 / a,
          -t.cos_gamma / (a * t.sin_gamma),
          b * c *
              (t.cos_gamma * (t.cos_alpha - t.cos_beta * t.cos_gamma) / t.sin_gamma -
               t.sin_gamma * t.cos_beta) /
              v,
          0.0,
          1.0 / (b * t.sin_gamma),
          -a * c * (t.cos_alpha - t.cos_beta * t.cos_gamma) / (t.sin_gamma * v),
          0.0,
          0.0,
          a * b * t.sin_gamma / v};
}

// Each call rebuilds the whole matrix, trigonometry included.
std::array<double, 3> UnitCell::FractionalToCartesian(double x, double y, double z) const {
  return multiply(OrthogonalizationMatrix(), x, y, z);
}

std::array<double, 3> UnitCell::CartesianToFractional(double x, double y, double z) const {
  return multiply(DeorthogonalizationMatrix(), x, y, z);
}

std::string UnitCell::ToString() const {
  std::ostringstream out;
  out << "UnitCell(a=" << a << ", b=" << b << ", c=" << c << ", alpha=" << alpha
      << ", beta=" << beta << ", gamma=" << gamma << ")";
  return out.str();
}

// Compares the doubles exactly with no tolerance, so 90 and 90.0000001 make different cells.
bool UnitCell::operator==(const UnitCell& other) const {
  return a == other.a && b == other.b && c == other.c && alpha == other.alpha &&
         beta == other.beta && gamma == other.gamma;
}

}  // namespace Quorvelan
