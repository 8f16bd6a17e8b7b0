// Whole-map operations: scale, combine, difference to calculated, and the
// periodic wrap of a model with a padded map around it.
#include "quorvelan/map_ops.h"

#include <algorithm>  // std::min, std::max
#include <cmath>      // std::fabs, std::round, std::isfinite
#include <limits>     // std::numeric_limits
#include <memory>     // std::unique_ptr

#include "point3.h"            // finite_position
#include "quorvelan/errors.h"  // GridError
#include "quorvelan/grid.h"    // interpolate_density_periodic

namespace Quorvelan {

namespace {

bool same_dimensions(const OESystem::OEScalarGrid& a, const OESystem::OEScalarGrid& b) {
  return a.GetXDim() == b.GetXDim() && a.GetYDim() == b.GetYDim() && a.GetZDim() == b.GetZDim();
}

// A copy of grid_a whose every value is combine(a, b) over the two grids.
template <class Combine>
OESystem::OEScalarGrid* combine_values(const OESystem::OEScalarGrid& grid_a,
                                       const OESystem::OEScalarGrid& grid_b, Combine combine) {
  auto* result = new OESystem::OEScalarGrid(grid_a);
  float* out = result->GetValues();
  const float* b = grid_b.GetValues();
  const unsigned int size = result->GetSize();
  for (unsigned int i = 0; i < size; ++i) out[i] = combine(out[i], b[i]);
  return result;
}

struct Axis {
  double lower;     // lower outer bound
  unsigned int dim;
  double period;
};

// Span from the lower outer bound to the last grid point's cell start.
double last_point_offset(unsigned int dim, double spacing) {
  return (static_cast<double>(dim) - 1.0) * spacing;
}

bool is_hydrogen(const OEChem::OEAtomBase& atom) { return atom.GetAtomicNum() == 1; }

}  // namespace

void scale_map(OESystem::OEScalarGrid& grid, double factor) {
  float* values = grid.GetValues();
  const unsigned int size = grid.GetSize();
  for (unsigned int i = 0; i < size; ++i)
    values[i] = static_cast<float>(static_cast<double>(values[i]) * factor);
}

OESystem::OEScalarGrid* combine_maps(const OESystem::OEScalarGrid& grid_a,
                                     const OESystem::OEScalarGrid& grid_b, MapOp op) {
  if (!same_dimensions(grid_a, grid_b))
    throw GridError("Grid dimensions must match for combination");
  if (std::fabs(static_cast<double>(grid_a.GetSpacing() - grid_b.GetSpacing())) > 1e-6)
    throw GridError("Grid spacings must match for combination");
  switch (op) {
    case MapOp::ADD:
      return combine_values(grid_a, grid_b, [](float a, float b) { return a + b; });
    case MapOp::SUBTRACT:
      return combine_values(grid_a, grid_b, [](float a, float b) { return a - b; });
    case MapOp::MIN:
      return combine_values(grid_a, grid_b, [](float a, float b) { return b < a ? b : a; });
    case MapOp::MAX:
      return combine_values(grid_a, grid_b, [](float a, float b) { return b > a ? b : a; });
  }
  return combine_values(grid_a, grid_b, [](float, float) { return 0.0f; });
}

OESystem::OEScalarGrid* diff_to_calc(const OESystem::OEScalarGrid& grid_a,
                                     const OESystem::OEScalarGrid& grid_b) {
  if (!same_dimensions(grid_a, grid_b))
    throw GridError("Grid dimensions must match for diff_to_calc");
  return combine_values(grid_a, grid_b, [](float a, float b) { return a - (b + b); });
}

OESystem::OEScalarGrid* wrap_and_pad_grid(const OESystem::OEScalarGrid& grid,
                                          OEChem::OEMolBase& mol, double period_x,
                                          double period_y, double period_z, double padding) {
  const double spacing = static_cast<double>(grid.GetSpacing());
  const Axis axes[3] = {{static_cast<double>(grid.GetXMin()), grid.GetXDim(), period_x},
                        {static_cast<double>(grid.GetYMin()), grid.GetYDim(), period_y},
                        {static_cast<double>(grid.GetZMin()), grid.GetZDim(), period_z}};

  double sum[3] = {0.0, 0.0, 0.0};
  size_t heavy = 0;
  float xyz[3];
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (is_hydrogen(*atom)) continue;
    mol.GetCoords(&*atom, xyz);
    if (!finite_position(xyz)) continue;
    for (int a = 0; a < 3; ++a) sum[a] += static_cast<double>(xyz[a]);
    ++heavy;
  }
  if (heavy == 0) return nullptr;

  // Move by whole periods so the centroid lands nearest the map's middle. A
  // shift that is not finite (an infinite period, say) leaves its axis alone.
  double shift[3];
  bool moved = false;
  for (int a = 0; a < 3; ++a) {
    const Axis& axis = axes[a];
    const double reference = axis.lower + last_point_offset(axis.dim, spacing) * 0.5;
    const double centroid = sum[a] / static_cast<double>(heavy);
    const double whole_periods =
        axis.period > 0.0 ? axis.period * std::round((reference - centroid) / axis.period) : 0.0;
    shift[a] = std::isfinite(whole_periods) ? whole_periods : 0.0;
    moved = moved || std::fabs(shift[a]) > 0.01;
  }
  // A coordinate as the molecule holds it once the model has moved.
  auto after_move = [&](float c, int a) {
    return moved ? static_cast<float>(static_cast<double>(c) + shift[a]) : c;
  };

  // box: lower x, y, z, then upper x, y, z, over the moved heavy atoms.
  double box[6];
  for (int a = 0; a < 3; ++a) {
    box[a] = std::numeric_limits<double>::max();
    box[a + 3] = -std::numeric_limits<double>::max();
  }
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (is_hydrogen(*atom)) continue;
    mol.GetCoords(&*atom, xyz);
    if (!finite_position(xyz)) continue;
    for (int a = 0; a < 3; ++a) {
      const double c = static_cast<double>(after_move(xyz[a], a));
      box[a] = std::min(box[a], c);
      box[a + 3] = std::max(box[a + 3], c);
    }
  }
  bool covered = true;
  for (int a = 0; a < 3; ++a) {
    box[a] -= padding;
    box[a + 3] += padding;
    const Axis& axis = axes[a];
    covered = covered && axis.lower <= box[a] &&
              box[a + 3] <= axis.lower + last_point_offset(axis.dim, spacing);
  }

  // Everything that may throw (the box construction refuses a box that gives
  // no valid grid, or a grid too large) comes before any atom moves.
  std::unique_ptr<OESystem::OEScalarGrid> padded;
  if (!covered) padded = std::make_unique<OESystem::OEScalarGrid>(box, spacing, "");

  if (moved) {
    for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
      mol.GetCoords(&*atom, xyz);
      for (int a = 0; a < 3; ++a) xyz[a] = after_move(xyz[a], a);
      mol.SetCoords(&*atom, xyz);
    }
  }
  if (covered) return nullptr;

  // The fill is the periodic interpolation itself, so a map of one whole
  // period leaves no slab of the new grid without values.
  const unsigned int dim[3] = {padded->GetXDim(), padded->GetYDim(), padded->GetZDim()};
  const float mid[3] = {padded->GetXMid(), padded->GetYMid(), padded->GetZMid()};
  const float step = padded->GetSpacing();
  float* values = padded->GetValues();
  unsigned int j = 0;
  for (unsigned int iz = 0; iz < dim[2]; ++iz) {
    for (unsigned int iy = 0; iy < dim[1]; ++iy) {
      for (unsigned int ix = 0; ix < dim[0]; ++ix, ++j) {
        const unsigned int index[3] = {ix, iy, iz};
        float point[3];
        for (int a = 0; a < 3; ++a)
          point[a] = (static_cast<float>(index[a]) - static_cast<float>(dim[a] - 1) * 0.5f) *
                         step + mid[a];
        values[j] = static_cast<float>(interpolate_density_periodic(
            grid, point[0], point[1], point[2], period_x, period_y, period_z, 0.0));
      }
    }
  }
  return padded.release();
}

}  // namespace Quorvelan
