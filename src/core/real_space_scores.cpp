// rscc and rsr: the observed and calculated maps compared at the grid points
// within a radius of each atom; residues and overall pool the atoms' points.
#include <cmath>   // std::fabs
#include <vector>  // std::vector

#include "quorvelan/errors.h"  // GridError
#include "quorvelan/grid.h"    // get_atom_grid_points
#include "quorvelan/scores.h"
#include "score_front.h"  // check_resolution, select_scored_atoms, AtomSite
#include "statistics.h"   // pearson_correlation

namespace Quorvelan {

namespace {

// Observed and calculated values at the same grid points.
struct ValuePairs {
  // Every writer keeps the two lists the same length: the atom loop pushes to both together and
  // append extends both, so empty() need only check observed.
  std::vector<double> observed;
  std::vector<double> calculated;

  bool empty() const { return observed.empty(); }
  void clear() {
    observed.clear();
    calculated.clear();
  }
  void append(const ValuePairs& other) {
    observed.insert(observed.end(), other.observed.begin(), other.observed.end());
    calculated.insert(calculated.end(), other.calculated.begin(), other.calculated.end());
  }
};

// Pearson correlation of the paired values; it is NaN for fewer than two points or for a list
// without spread, and the caller stores that as kMissing.
double correlation(const ValuePairs& pairs) {
  return pearson_correlation(pairs.observed, pairs.calculated);
}

// Sum of |o - c| over sum of |o + c|. For example, o = {1, 2} and c = {1, 1} give 1 / 5 = 0.2. It
// is 0 where the maps agree at every point, and kMissing when the total is 0, as with no points.
double r_factor(const ValuePairs& pairs) {
  double difference = 0.0, total = 0.0;
  for (size_t i = 0; i < pairs.observed.size(); ++i) {
    difference += std::fabs(pairs.observed[i] - pairs.calculated[i]);
    total += std::fabs(pairs.observed[i] + pairs.calculated[i]);
  }
  return total > 0.0 ? difference / total : kMissing;
}

// Toolkit radius times the scaling; a result below 0.1, such as from a zero radius or zero
// scaling, becomes 1.5.
double scaled_atom_radius(const OEChem::OEAtomBase& atom, double scaling) {
  const double r = atom.GetRadius() * scaling;
  return r < 0.1 ? 1.5 : r;
}

// The B-factor comes from the atom's residue record, not from the atom itself.
double b_factor(const OEChem::OEAtomBase& atom) {
  return static_cast<double>(OEChem::OEAtomGetResidue(&atom).GetBFactor());
}

// rscc's radius: fixed, scaled, or binned by resolution for any other method.
struct RsccRadius {
  const RsccOptions& options;
  double resolution;
  double operator()(const OEChem::OEAtomBase& atom) const {
    switch (options.GetAtomRadiusMethod()) {
      case AtomRadius::FIXED: return options.GetFixedAtomRadius();
      case AtomRadius::SCALED: return scaled_atom_radius(atom, options.GetAtomRadiusScaling());
      default: return binned_atom_radius(resolution);
    }
  }
};

// rsr's radius: as rscc's, but any method beyond BINNED follows the B-factor.
struct RsrRadius {
  const RsrOptions& options;
  double resolution;
  // Only rsr's default branch reads the B-factor, through adaptive_atom_radius.
  double operator()(const OEChem::OEAtomBase& atom) const {
    switch (options.GetAtomRadiusMethod()) {
      case AtomRadius::FIXED: return options.GetFixedAtomRadius();
      case AtomRadius::SCALED: return scaled_atom_radius(atom, options.GetAtomRadiusScaling());
      case AtomRadius::BINNED: return binned_atom_radius(resolution);
      default: return adaptive_atom_radius(resolution, b_factor(atom));
    }
  }
};

// Atoms are selected before calc_grid is checked. That selection may assign radii to the molecule
// and throws StructureError when nothing is left, so a molecule without scorable atoms reports
// that error even when calc_grid is null.
template <class RadiusOf, class Statistic>
DensityScoreResult score_real_space(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                                    double resolution, const AtomMask* mask,
                                    const OESystem::OEScalarGrid* calc_grid, RadiusOf radius_of,
                                    Statistic statistic) {
  check_resolution(resolution);
  const AtomGroups groups = select_scored_atoms(mol, mask);
  if (!calc_grid) throw GridError("calc_grid is required (auto-generation not yet supported)");
  // The calculated map is read at the observed map's flat indices.
  if (calc_grid->GetXDim() != grid.GetXDim() || calc_grid->GetYDim() != grid.GetYDim() ||
      calc_grid->GetZDim() != grid.GetZDim())
    throw GridError("calc_grid dimensions must match the map");

  const float* observed = grid.GetValues();
  const float* calculated = calc_grid->GetValues();
  DensityScoreResult result;
  // Buffers reused across the loops: in_atom is cleared per atom and in_residue per residue, while
  // overall accumulates every pooled point.
  ValuePairs overall, in_residue, in_atom;
  for (const auto& [residue, atoms] : groups) {
    in_residue.clear();
    for (const OEChem::OEAtomBase* atom : atoms) {
      // The entry is created as kMissing before any skip, so every scored atom gets a by_atom
      // entry keyed by its toolkit index, even when it lies outside the map or has no grid points.
      double& entry = result.by_atom[atom->GetIdx()];
      entry = kMissing;
      const AtomSite site = read_atom_site(mol, *atom, grid);
      if (!site.inside) continue;
      // Flat indices of the observed map's points within the atom's radius, valid in the
      // calculated map because the dimensions match.
      const std::vector<unsigned int> points =
          get_atom_grid_points(grid, site.x, site.y, site.z, radius_of(*atom));
      if (points.empty()) continue;
      in_atom.clear();
      for (unsigned int i : points) {
        in_atom.observed.push_back(static_cast<double>(observed[i]));
        in_atom.calculated.push_back(static_cast<double>(calculated[i]));
      }
      // For rscc, an atom with a single point gets NaN from the correlation and so stays missing.
      entry = missing_if_nan(statistic(in_atom));
      // The points are pooled even when the atom's own value is missing. Where neighbouring
      // spheres overlap, a grid point enters the residue's pool once per atom.
      in_residue.append(in_atom);
    }
    // A residue's value is the statistic over its pooled points, not the mean of its atoms'
    // values; it stays missing when none of its atoms gave points.
    double& residue_entry = result.by_residue[residue];
    residue_entry = kMissing;
    if (in_residue.empty()) continue;
    residue_entry = missing_if_nan(statistic(in_residue));
    overall.append(in_residue);
  }
  // The overall value pools only the residues that had points.
  result.overall = overall.empty() ? kMissing : missing_if_nan(statistic(overall));
  return result;
}

}  // namespace

DensityScoreResult rscc(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                        double resolution, const AtomMask* mask,
                        const OESystem::OEScalarGrid* calc_grid, const RsccOptions& options) {
  return score_real_space(mol, grid, resolution, mask, calc_grid,
                          RsccRadius{options, resolution}, correlation);
}

DensityScoreResult rsr(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                       double resolution, const AtomMask* mask,
                       const OESystem::OEScalarGrid* calc_grid, const RsrOptions& options) {
  return score_real_space(mol, grid, resolution, mask, calc_grid, RsrRadius{options, resolution},
                          r_factor);
}

}  // namespace Quorvelan
