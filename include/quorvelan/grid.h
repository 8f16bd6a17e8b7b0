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

double interpolate_density(const OESystem::OEScalarGrid& grid, double x, double y, double z,
                           double default_value = 0.0);

// Reads 3*n_points values of `coords`; throws GridError when it holds fewer.
std::vector<double> interpolate_density_batch(const OESystem::OEScalarGrid& grid,
                                              const std::vector<double>& coords, size_t n_points,
                                              double default_value = 0.0);

double interpolate_density_periodic(const OESystem::OEScalarGrid& grid, double x, double y,
                                    double z, double period_x, double period_y, double period_z,
                                    double default_value = 0.0);

std::vector<double> interpolate_density_periodic_batch(const OESystem::OEScalarGrid& grid,
                                                       const std::vector<double>& coords,
                                                       size_t n_points, double period_x,
                                                       double period_y, double period_z,
                                                       double default_value = 0.0);

// The inside test every score and the calculator share: lower outer bound
// inclusive, upper exclusive, compared in single precision; NaN is outside.
bool grid_contains(const OESystem::OEScalarGrid& grid, float x, float y, float z);

}  // namespace Quorvelan
