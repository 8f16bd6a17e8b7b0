// Scalar grid of the toolkit stand-in: geometry, values, box construction and
// trilinear interpolation.
#include "oesystem.h"

#include <cmath>      // std::isnan, std::trunc
#include <cstdint>    // UINT32_MAX
#include <stdexcept>  // std::length_error

namespace OESystem {

namespace {

// Points along one axis of a box: its extent over the spacing, truncated,
// plus one. Extents that give no valid count are refused, not wrapped.
unsigned int box_points(double lower, double upper, double inv_spacing) {
  const double whole = std::trunc((upper - lower) * inv_spacing);
  if (!(whole >= -1.0 && whole < static_cast<double>(UINT32_MAX)))
    throw std::length_error("OEScalarGrid: box extent gives no valid number of points");
  return static_cast<unsigned int>(whole + 1.0);
}

}  // namespace

OEScalarGrid::OEScalarGrid() = default;

OEScalarGrid::OEScalarGrid(unsigned int xdim, unsigned int ydim, unsigned int zdim, float xmid,
                           float ymid, float zmid, float spacing) {
  SetGeometry(xdim, ydim, zdim, xmid, ymid, zmid, spacing);
}

OEScalarGrid::OEScalarGrid(const double* box, double spacing, const std::string& title)
    : title_(title) {
  unsigned int dims[3];
  float mid[3];
  const double inv = 1.0 / spacing;
  for (int a = 0; a < 3; ++a) {
    dims[a] = box_points(box[a], box[a + 3], inv);
    mid[a] = static_cast<float>(box[a] + box[a + 3]) * 0.5f;
  }
  SetGeometry(dims[0], dims[1], dims[2], mid[0], mid[1], mid[2], static_cast<float>(spacing));
}

OEScalarGrid::OEScalarGrid(const OEScalarGrid& other) = default;
OEScalarGrid& OEScalarGrid::operator=(const OEScalarGrid& other) = default;
OEScalarGrid::~OEScalarGrid() = default;

void OEScalarGrid::SetGeometry(unsigned int xdim, unsigned int ydim, unsigned int zdim, float xmid,
                               float ymid, float zmid, float spacing) {
  // The size is an unsigned 32-bit count of values.
  const unsigned long long xy = static_cast<unsigned long long>(xdim) * ydim;
  if (zdim != 0 && xy > UINT32_MAX / zdim)
    throw std::length_error("OEScalarGrid: more than 2^32 - 1 points");
  const unsigned long long size = xy * zdim;
  dims_[0] = xdim;
  dims_[1] = ydim;
  dims_[2] = zdim;
  mid_[0] = xmid;
  mid_[1] = ymid;
  mid_[2] = zmid;
  spacing_ = spacing;
  for (int a = 0; a < 3; ++a) {
    const float half = static_cast<float>(dims_[a]) * 0.5f * spacing_;
    min_[a] = mid_[a] - half;
    max_[a] = mid_[a] + half;
  }
  values_.assign(static_cast<size_t>(size), 0.0f);
}

float OEScalarGrid::GetValue(unsigned int ix, unsigned int iy, unsigned int iz) const {
  // An out-of-range index reads as 0 instead of failing; SetValue reports the same case by
  // returning false and leaves the values untouched.
  if (ix >= dims_[0] || iy >= dims_[1] || iz >= dims_[2]) return 0.0f;
  return values_[ix + static_cast<size_t>(dims_[0]) * (iy + static_cast<size_t>(dims_[1]) * iz)];
}

bool OEScalarGrid::SetValue(unsigned int ix, unsigned int iy, unsigned int iz, float value) {
  if (ix >= dims_[0] || iy >= dims_[1] || iz >= dims_[2]) return false;
  values_[ix + static_cast<size_t>(dims_[0]) * (iy + static_cast<size_t>(dims_[1]) * iz)] = value;
  return true;
}

float OEFloatTrilinearInterpolate(const OEScalarGrid& grid, float x, float y, float z,
                                  float outside) {
  const float p[3] = {x, y, z};
  const float mid[3] = {grid.GetXMid(), grid.GetYMid(), grid.GetZMid()};
  const unsigned int dim[3] = {grid.GetXDim(), grid.GetYDim(), grid.GetZDim()};
  const double inv = 1.0 / static_cast<double>(grid.GetSpacing());
  unsigned int idx[3];
  double frac[3];
  for (int a = 0; a < 3; ++a) {
    const double g =
        static_cast<double>(p[a] - mid[a]) * inv + (static_cast<double>(dim[a]) - 1.0) * 0.5;
    if (std::isnan(g) || g < 0.0) return outside;
    const double whole = std::trunc(g);
    if (whole + 1.0 >= static_cast<double>(dim[a])) return outside;
    idx[a] = static_cast<unsigned int>(whole);
    frac[a] = g - whole;
  }
  // Each read of a cell corner is widened to double, so all the blending below happens in double
  // precision.
  const float* v = grid.GetValues();
  auto at = [&](unsigned int i, unsigned int j, unsigned int k) -> double {
    return static_cast<double>(
        v[i + static_cast<size_t>(dim[0]) * (j + static_cast<size_t>(dim[1]) * k)]);
  };
  auto lerp = [](double a, double b, double f) { return a + (b - a) * f; };
  const unsigned int i = idx[0], j = idx[1], k = idx[2];
  const double c00 = lerp(at(i, j, k), at(i + 1, j, k), frac[0]);
  const double c10 = lerp(at(i, j + 1, k), at(i + 1, j + 1, k), frac[0]);
  const double c01 = lerp(at(i, j, k + 1), at(i + 1, j, k + 1), frac[0]);
  const double c11 = lerp(at(i, j + 1, k + 1), at(i + 1, j + 1, k + 1), frac[0]);
  const double c0 = lerp(c00, c10, frac[1]);
  const double c1 = lerp(c01, c11, frac[1]);
  return static_cast<float>(lerp(c0, c1, frac[2]));
}

}  // namespace OESystem
