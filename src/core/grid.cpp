// Grid utilities: geometry parameters, the grid points within a sphere, the
// inside test, and trilinear interpolation (plain, batched, periodic).
#include "quorvelan/grid.h"

#include <cmath>      // std::floor, std::ceil, std::fmod, std::fabs, std::trunc, std::isnan
#include <cstdint>    // uint32_t, int64_t
#include <stdexcept>  // std::length_error
#include <string>     // error messages

#include "quorvelan/errors.h"  // GridError

namespace Quorvelan {

namespace {

// Coordinate of an axis's first grid point, in single precision as the grid
// keeps its geometry; dim - 1 is unsigned on purpose (it wraps for dim 0).
float axis_origin(unsigned int dim, float spacing, float mid) {
  const uint32_t last = static_cast<uint32_t>(dim) - 1u;
  return (-(static_cast<float>(last) * 0.5f)) * spacing + mid;
}

struct Axis {
  double origin;
  unsigned int dim;
};

// Index range of the grid points of one axis that a sphere can reach; empty
// (lo > hi) when it reaches none. The bounds are clamped in double, so huge
// or NaN coordinates and radii give an empty or clamped range, never a
// wrapped one.
struct IndexRange {
  int64_t lo = 0;
  int64_t hi = -1;
};

IndexRange reach(const Axis& axis, double spacing, double centre, double radius) {
  double lo = std::floor((centre - radius - axis.origin) / spacing);
  double hi = std::ceil((centre + radius - axis.origin) / spacing);
  const double last = static_cast<double>(axis.dim) - 1.0;
  if (lo < 0.0) lo = 0.0;
  if (hi > last) hi = last;
  IndexRange range;
  if (lo <= hi) {  // false for NaN bounds too
    range.lo = static_cast<int64_t>(lo);
    range.hi = static_cast<int64_t>(hi);
  }
  return range;
}

// Moves c into [lower, lower + period) for a positive period. For a period of
// 0 or NaN the result is NaN; a negative period moves coordinates below
// `lower` further down.
double wrap(double c, double lower, double period) {
  double w = std::fmod(c - lower, period) + lower;
  if (w < lower) w += period;
  return w;
}

// One axis of a grid as periodic interpolation sees it.
struct PeriodicAxis {
  float mid, lower, upper;  // centre and outer bounds, as the grid keeps them
  double origin;            // the first grid point
  unsigned int dim;
  double period;
  // A positive finite period wraps into [origin, origin + period); any other
  // period wraps from the lower outer bound as plain fmod arithmetic gives.
  bool wraps_at_origin;
  // The grid holds exactly one period (dim * spacing equals it to within a
  // thousandth of a spacing): the cell from the last point to origin + period
  // closes on the first point.
  bool whole_period;
};

PeriodicAxis periodic_axis(unsigned int dim, float spacing, float mid, float lower, float upper,
                           double period) {
  PeriodicAxis axis{mid, lower, upper, axis_origin(dim, spacing, mid), dim, period, false, false};
  const double s = static_cast<double>(spacing);
  axis.wraps_at_origin = period > 0.0 && std::isfinite(period);
  axis.whole_period = axis.wraps_at_origin && dim > 0 &&
                      std::fabs(static_cast<double>(dim) * s - period) <= 0.001 * s;
  return axis;
}

struct PeriodicFrame {
  const OESystem::OEScalarGrid* grid;
  PeriodicAxis axes[3];
  double inv_spacing;  // as the toolkit's interpolation computes it
};

PeriodicFrame periodic_frame(const OESystem::OEScalarGrid& grid, double period_x,
                             double period_y, double period_z) {
  const float s = grid.GetSpacing();
  return {&grid,
          {periodic_axis(grid.GetXDim(), s, grid.GetXMid(), grid.GetXMin(), grid.GetXMax(),
                         period_x),
           periodic_axis(grid.GetYDim(), s, grid.GetYMid(), grid.GetYMin(), grid.GetYMax(),
                         period_y),
           periodic_axis(grid.GetZDim(), s, grid.GetZMid(), grid.GetZMin(), grid.GetZMax(),
                         period_z)},
          1.0 / static_cast<double>(s)};
}

double wrap_coordinate(const PeriodicAxis& axis, double c) {
  return wrap(c, axis.wraps_at_origin ? axis.origin : static_cast<double>(axis.lower),
              axis.period);
}

// The inside test of one axis. On a whole period every wrapped coordinate
// lies on the map, even in the closing cell beyond the upper outer bound.
bool axis_contains(const PeriodicAxis& axis, float c) {
  if (axis.whole_period) return !std::isnan(c);
  return axis.lower <= c && c < axis.upper;
}

// The two grid points around a coordinate on one axis and the fraction
// between them.
struct AxisCell {
  unsigned int lo, hi;
  double frac;
};

// The cell of a wrapped coordinate, found with the toolkit's interpolation
// arithmetic so that complete cells give its values; false where the point
// has no complete cell.
bool axis_cell(const PeriodicAxis& axis, float c, double inv_spacing, AxisCell& cell) {
  const double n = static_cast<double>(axis.dim);
  double g = static_cast<double>(c - axis.mid) * inv_spacing + (n - 1.0) * 0.5;
  if (axis.whole_period) {
    // Rounding of the wrapped coordinate can put it a hair below the first
    // point or at origin + period: both are ends of the closing cell.
    if (g < 0.0) {
      g += n;
    } else if (g >= n) {
      g -= n;
    }
    double whole = std::trunc(g);
    if (whole > n - 1.0) whole = n - 1.0;
    cell.lo = static_cast<unsigned int>(whole);
    cell.hi = cell.lo + 1 == axis.dim ? 0u : cell.lo + 1;
    cell.frac = g - whole;
    return true;
  }
  if (std::isnan(g) || g < 0.0) return false;
  const double whole = std::trunc(g);
  if (whole + 1.0 >= n) return false;
  cell.lo = static_cast<unsigned int>(whole);
  cell.hi = cell.lo + 1;
  cell.frac = g - whole;
  return true;
}

// Trilinear blend of the eight corners in the toolkit's order: along x on
// the four edges, then y, then z, in double; rounded to single precision.
float blend(const OESystem::OEScalarGrid& grid, const AxisCell cell[3]) {
  const float* v = grid.GetValues();
  const size_t dx = grid.GetXDim(), dy = grid.GetYDim();
  auto at = [&](unsigned int i, unsigned int j, unsigned int k) {
    return static_cast<double>(v[i + dx * (j + dy * k)]);
  };
  auto lerp = [](double a, double b, double f) { return a + (b - a) * f; };
  const AxisCell& x = cell[0];
  const AxisCell& y = cell[1];
  const AxisCell& z = cell[2];
  const double c00 = lerp(at(x.lo, y.lo, z.lo), at(x.hi, y.lo, z.lo), x.frac);
  const double c10 = lerp(at(x.lo, y.hi, z.lo), at(x.hi, y.hi, z.lo), x.frac);
  const double c01 = lerp(at(x.lo, y.lo, z.hi), at(x.hi, y.lo, z.hi), x.frac);
  const double c11 = lerp(at(x.lo, y.hi, z.hi), at(x.hi, y.hi, z.hi), x.frac);
  const double c0 = lerp(c00, c10, y.frac);
  const double c1 = lerp(c01, c11, y.frac);
  return static_cast<float>(lerp(c0, c1, z.frac));
}

double interpolate_in_frame(const PeriodicFrame& frame, double x, double y, double z,
                            double default_value) {
  const double point[3] = {x, y, z};
  float wrapped[3];
  for (int a = 0; a < 3; ++a) {
    wrapped[a] = static_cast<float>(wrap_coordinate(frame.axes[a], point[a]));
    if (!axis_contains(frame.axes[a], wrapped[a])) return default_value;
  }
  AxisCell cell[3];
  for (int a = 0; a < 3; ++a)
    if (!axis_cell(frame.axes[a], wrapped[a], frame.inv_spacing, cell[a]))
      return static_cast<double>(static_cast<float>(default_value));
  return static_cast<double>(blend(*frame.grid, cell));
}

// The batch forms' shared loop: value(x, y, z) for each point.
template <class PointValue>
std::vector<double> interpolate_batch(const std::vector<double>& coords, size_t n_points,
                                      const char* caller, PointValue value) {
  std::vector<double> result;
  if (n_points > result.max_size())
    throw std::length_error(std::string(caller) + ": n_points exceeds the largest vector size");
  if (n_points > coords.size() / 3)
    throw GridError(std::string(caller) + ": n_points is " + std::to_string(n_points) +
                    " but coords holds only " + std::to_string(coords.size()) +
                    " values (3 per point needed)");
  result.resize(n_points);
  for (size_t i = 0; i < n_points; ++i)
    result[i] = value(coords[3 * i], coords[3 * i + 1], coords[3 * i + 2]);
  return result;
}

}  // namespace

GridParams get_grid_params(const OESystem::OEScalarGrid& grid) {
  GridParams params;
  const float spacing = grid.GetSpacing();
  params.x_dim = grid.GetXDim();
  params.y_dim = grid.GetYDim();
  params.z_dim = grid.GetZDim();
  params.x_origin = axis_origin(params.x_dim, spacing, grid.GetXMid());
  params.y_origin = axis_origin(params.y_dim, spacing, grid.GetYMid());
  params.z_origin = axis_origin(params.z_dim, spacing, grid.GetZMid());
  params.spacing = spacing;
  return params;
}

std::vector<unsigned int> get_atom_grid_points(const OESystem::OEScalarGrid& grid, double x,
                                               double y, double z, double radius) {
  const GridParams params = get_grid_params(grid);
  const double s = params.spacing;
  const IndexRange rx = reach({params.x_origin, params.x_dim}, s, x, radius);
  const IndexRange ry = reach({params.y_origin, params.y_dim}, s, y, radius);
  const IndexRange rz = reach({params.z_origin, params.z_dim}, s, z, radius);
  const double radius_sq = radius * radius;
  std::vector<unsigned int> points;
  for (int64_t ix = rx.lo; ix <= rx.hi; ++ix) {
    const double dx = static_cast<double>(ix) * s + params.x_origin - x;
    for (int64_t iy = ry.lo; iy <= ry.hi; ++iy) {
      const double dy = static_cast<double>(iy) * s + params.y_origin - y;
      for (int64_t iz = rz.lo; iz <= rz.hi; ++iz) {
        const double dz = static_cast<double>(iz) * s + params.z_origin - z;
        if (dx * dx + dy * dy + dz * dz <= radius_sq) {
          // Flat indices are unsigned 32-bit, as the grid's size is.
          const uint32_t flat = static_cast<uint32_t>(ix) +
                                params.x_dim * (static_cast<uint32_t>(iy) +
                                                params.y_dim * static_cast<uint32_t>(iz));
          points.push_back(flat);
        }
      }
    }
  }
  return points;
}

bool grid_contains(const OESystem::OEScalarGrid& grid, float x, float y, float z) {
  return grid.GetXMin() <= x && x < grid.GetXMax() && grid.GetYMin() <= y && y < grid.GetYMax() &&
         grid.GetZMin() <= z && z < grid.GetZMax();
}

double interpolate_density(const OESystem::OEScalarGrid& grid, double x, double y, double z,
                           double default_value) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
  if (!grid_contains(grid, fx, fy, fz)) return default_value;
  return OESystem::OEFloatTrilinearInterpolate(grid, fx, fy, fz,
                                               static_cast<float>(default_value));
}

std::vector<double> interpolate_density_batch(const OESystem::OEScalarGrid& grid,
                                              const std::vector<double>& coords, size_t n_points,
                                              double default_value) {
  return interpolate_batch(coords, n_points, "interpolate_density_batch",
                           [&](double x, double y, double z) {
                             return interpolate_density(grid, x, y, z, default_value);
                           });
}

double interpolate_density_periodic(const OESystem::OEScalarGrid& grid, double x, double y,
                                    double z, double period_x, double period_y, double period_z,
                                    double default_value) {
  return interpolate_in_frame(periodic_frame(grid, period_x, period_y, period_z), x, y, z,
                              default_value);
}

std::vector<double> interpolate_density_periodic_batch(const OESystem::OEScalarGrid& grid,
                                                       const std::vector<double>& coords,
                                                       size_t n_points, double period_x,
                                                       double period_y, double period_z,
                                                       double default_value) {
  const PeriodicFrame frame = periodic_frame(grid, period_x, period_y, period_z);
  return interpolate_batch(coords, n_points, "interpolate_density_periodic_batch",
                           [&](double x, double y, double z) {
                             return interpolate_in_frame(frame, x, y, z, default_value);
                           });
}

}  // namespace Quorvelan
