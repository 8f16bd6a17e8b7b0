// Grid utilities over the toolkit's scalar grids: geometry parameters, the
// grid points within a sphere, and trilinear interpolation (plain, batched and
// with periodic wrapping along the Cartesian axes).
#pragma once

#include <cstddef>  // size_t
#include <vector>   // std::vector

#include "oesystem.h"  // OESystem::OEScalarGrid

namespace Quorvelan {

struct GridParams {
  double x_origin = 0.0;  // coordinate of the first grid point
  double y_origin = 0.0;
  double z_origin = 0.0;
  unsigned int x_dim = 0;
  unsigned int y_dim = 0;
  unsigned int z_dim = 0;
  double spacing = 0.0;
};

GridParams get_grid_params(const OESystem::OEScalarGrid& grid);

// Flat indices of the grid points within `radius` of (x, y, z), inclusive,
// ordered by ix, then iy, then iz.
std::vector<unsigned int> get_atom_grid_points(const OESystem::OEScalarGrid& grid, double x,
                                               double y, double z, double radius);

// Trilinear interpolation at (x, y, z) in single precision. A point outside
// the grid's outer bounds gets `default_value` unchanged; a point inside but
// without a complete cell of eight grid points (the outer half cell on each
// side) gets `default_value` rounded to single precision.
double interpolate_density(const OESystem::OEScalarGrid& grid, double x, double y, double z,
                           double default_value = 0.0);

// Reads 3*n_points values of `coords`; throws GridError when it holds fewer.
std::vector<double> interpolate_density_batch(const OESystem::OEScalarGrid& grid,
                                              const std::vector<double>& coords, size_t n_points,
                                              double default_value = 0.0);

// Interpolation of a map that repeats with the given periods along the
// Cartesian axes (plain lengths; no unit cell or symmetry is involved). On an
// axis with a positive finite period p the coordinate is wrapped into
// [o, o + p), o being the axis's first grid point. When the grid holds
// exactly one period on that axis (dim * spacing equals p to within a
// thousandth of a spacing), the cell from the last point to o + p
// interpolates between the last point and the first, so every point has a
// value; otherwise a point beyond the grid's last complete cell gets the
// default as interpolate_density gives it. A period of 0 or NaN makes every
// point outside (the default unchanged); a negative one wraps from the lower
// outer bound as fmod does, so coordinates below it are moved further down.
// Where a complete cell exists the value is interpolate_density's at the
// wrapped point.
double interpolate_density_periodic(const OESystem::OEScalarGrid& grid, double x, double y,
                                    double z, double period_x, double period_y, double period_z,
                                    double default_value = 0.0);

// interpolate_density_periodic at each of n_points points of `coords`
// (x, y, z per point); throws GridError when it holds fewer than 3*n_points.
std::vector<double> interpolate_density_periodic_batch(const OESystem::OEScalarGrid& grid,
                                                       const std::vector<double>& coords,
                                                       size_t n_points, double period_x,
                                                       double period_y, double period_z,
                                                       double default_value = 0.0);

// The inside test every score and the calculator share: lower outer bound
// inclusive, upper exclusive, compared in single precision; NaN is outside.
bool grid_contains(const OESystem::OEScalarGrid& grid, float x, float y, float z);

}  // namespace Quorvelan
