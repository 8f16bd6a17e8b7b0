// Grid utilities: geometry parameters, the grid points within a sphere, the
// inside test, and trilinear interpolation (plain, batched, periodic).
#include "quorvelan/grid.h"

#include <cmath>      // std::floor, std::ceil, std::fmod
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

// Moves c into [lower, lower + period) for a positive period.
double wrap(double c, double lower, double period) {
  double w = std::fmod(c - lower, period) + lower;
  if (w < lower) w += period;
  return w;
}

struct Periods {
  double x, y, z;
};

// The batch forms' shared loop; with `periods`, each point is wrapped first.
std::vector<double> interpolate_batch(const OESystem::OEScalarGrid& grid,
                                      const std::vector<double>& coords, size_t n_points,
                                      double default_value, const Periods* periods,
                                      const char* caller) {
  std::vector<double> result;
  if (n_points > result.max_size())
    throw std::length_error(std::string(caller) + ": n_points exceeds the largest vector size");
  if (n_points > coords.size() / 3)
    throw GridError(std::string(caller) + ": n_points is " + std::to_string(n_points) +
                    " but coords holds only " + std::to_string(coords.size()) +
                    " values (3 per point needed)");
  result.resize(n_points);
  for (size_t i = 0; i < n_points; ++i) {
    const double x = coords[3 * i], y = coords[3 * i + 1], z = coords[3 * i + 2];
    result[i] = periods ? interpolate_density_periodic(grid, x, y, z, periods->x, periods->y,
                                                       periods->z, default_value)
                        : interpolate_density(grid, x, y, z, default_value);
  }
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
  return interpolate_batch(grid, coords, n_points, default_value, nullptr,
                           "interpolate_density_batch");
}

double interpolate_density_periodic(const OESystem::OEScalarGrid& grid, double x, double y,
                                    double z, double period_x, double period_y, double period_z,
                                    double default_value) {
  return interpolate_density(grid, wrap(x, grid.GetXMin(), period_x),
                             wrap(y, grid.GetYMin(), period_y), wrap(z, grid.GetZMin(), period_z),
                             default_value);
}

std::vector<double> interpolate_density_periodic_batch(const OESystem::OEScalarGrid& grid,
                                                       const std::vector<double>& coords,
                                                       size_t n_points, double period_x,
                                                       double period_y, double period_z,
                                                       double default_value) {
  const Periods periods{period_x, period_y, period_z};
  return interpolate_batch(grid, coords, n_points, default_value, &periods,
                           "interpolate_density_periodic_batch");
}

}  // namespace Quorvelan
