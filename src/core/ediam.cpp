// ediam: how well the density supports each atom and its bonds, as the mean
// logistic support of the map at the atom centre and its bond midpoints.
#include <cmath>  // std::exp, std::isnan

#include "quorvelan/grid.h"  // interpolate_density
#include "quorvelan/scores.h"
#include "score_front.h"  // check_resolution, select_scored_atoms, score_by_atom_mean

namespace Quorvelan {

DensityScoreResult ediam(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                         double resolution, const AtomMask* mask) {
  check_resolution(resolution);
  const AtomGroups groups = select_scored_atoms(mol, mask);
  // Density that earns half support; the slope 4 gives about 0.018 at zero
  // density and 0.982 at twice this.
  const double reference = 1.5 / (resolution * resolution);

  auto atom_support = [&](const OEChem::OEAtomBase& atom, const AtomSite& site) {
    double sum = 0.0;
    size_t count = 0;
    auto add_sample = [&](double x, double y, double z) {
      const double v = interpolate_density(grid, x, y, z, kMissing);
      if (std::isnan(v) || !(reference > 0.0)) return;
      sum += 1.0 / (std::exp((v / reference - 1.0) * -4.0) + 1.0);
      ++count;
    };
    add_sample(site.x, site.y, site.z);
    float nxyz[3];
    for (OESystem::OEIter<OEChem::OEBondBase> bond = atom.GetBonds(); bond; ++bond) {
      const OEChem::OEAtomBase* neighbour = bond->GetNbr(&atom);
      if (neighbour->GetAtomicNum() == 1) continue;
      mol.GetCoords(neighbour, nxyz);
      add_sample((static_cast<double>(nxyz[0]) + site.x) * 0.5,
                 (static_cast<double>(nxyz[1]) + site.y) * 0.5,
                 (static_cast<double>(nxyz[2]) + site.z) * 0.5);
    }
    return count == 0 ? kMissing : sum / static_cast<double>(count);
  };
  return score_by_atom_mean(mol, groups, grid, atom_support);
}

}  // namespace Quorvelan
