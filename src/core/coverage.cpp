// coverage: whether each atom sits in density at or above a contour level of
// the whole map; residues and overall are the covered fractions.
#include <cmath>  // std::isnan

#include "quorvelan/grid.h"  // interpolate_density
#include "quorvelan/scores.h"
#include "score_front.h"  // select_scored_atoms, score_by_atom_mean
#include "statistics.h"   // compute_map_statistics

namespace Quorvelan {

DensityScoreResult coverage(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                            const AtomMask* mask, const CoverageOptions& options) {
  const AtomGroups groups = select_scored_atoms(mol, mask);
  const MapStatistics stats = compute_map_statistics(grid);
  const double level = options.GetSigma() * stats.std_dev + stats.mean;
  return score_by_atom_mean(mol, groups, grid, [&](const OEChem::OEAtomBase&, const AtomSite& site) {
    const double v = interpolate_density(grid, site.x, site.y, site.z, 0.0);
    if (std::isnan(v)) return kMissing;
    return v >= level ? 1.0 : 0.0;
  });
}

}  // namespace Quorvelan
