// Whole-map operations: scaling in place, value-by-value combination, the
// calculated map from 2Fo-Fc and Fo-Fc maps, and a padded map sampled
// periodically around a model moved next to the map.
#pragma once

#include "oechem.h"    // OEChem::OEMolBase
#include "oesystem.h"  // OESystem::OEScalarGrid

namespace Quorvelan {

enum class MapOp : int { ADD = 0, SUBTRACT = 1, MIN = 2, MAX = 3 };

// Multiplies every value by `factor`.
void scale_map(OESystem::OEScalarGrid& grid, double factor);

// A new grid with grid_a's geometry holding a op b per value. Throws GridError
// when dimensions or spacings differ; an unknown op gives zeros.
OESystem::OEScalarGrid* combine_maps(const OESystem::OEScalarGrid& grid_a,
                                     const OESystem::OEScalarGrid& grid_b, MapOp op);

// A new grid with grid_a's geometry holding a - 2b per value. Throws GridError
// when the dimensions differ.
OESystem::OEScalarGrid* diff_to_calc(const OESystem::OEScalarGrid& grid_a,
                                     const OESystem::OEScalarGrid& grid_b);

// Moves the model by whole periods next to `grid` and, unless the grid already
// covers the model's heavy atoms plus `padding`, returns a new grid over that
// padded box whose every value is interpolate_density_periodic of `grid` at
// that point with the same periods and default 0: a grid that holds exactly
// one period per axis fills the whole box, across the period's ends too.
// A shift that is not finite counts as 0, so an axis whose period is not
// positive and finite (0, NaN, negative, infinite) is not moved. Heavy atoms
// with a coordinate that is not finite are left out of the centroid and the
// box; every atom moves with the model. Returns null when there is no heavy
// atom with finite coordinates (nothing changed) or the model is covered (a
// move made stays in the molecule). All or nothing: the new grid is built
// before any atom moves, so when the call throws (the toolkit refuses a box of
// NaN or infinite bounds, or a grid too large) the molecule is unchanged.
OESystem::OEScalarGrid* wrap_and_pad_grid(const OESystem::OEScalarGrid& grid,
                                          OEChem::OEMolBase& mol, double period_x,
                                          double period_y, double period_z,
                                          double padding = 3.0);

}  // namespace Quorvelan
