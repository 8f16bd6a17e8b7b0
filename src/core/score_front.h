// What every fit score shares: the checks and radius assignment it runs
// before scoring, the grouping of scored atoms by residue, the per-atom radii
// of rscc and rsr, and the loop that fills a result from per-atom values.
#pragma once

#include <cmath>   // std::isnan
#include <limits>  // std::numeric_limits
#include <map>     // std::map
#include <vector>  // std::vector

#include "oechem.h"             // OEChem::OEMolBase, OEChem::OEAtomBase
#include "oesystem.h"           // OESystem::OEScalarGrid
#include "quorvelan/residue.h"  // Residue
#include "quorvelan/result.h"   // DensityScoreResult
#include "quorvelan/scores.h"   // AtomMask

namespace Quorvelan {

// Scored atoms by residue, each list in molecule order; the atoms belong to
// the molecule, which outlives the groups.
using AtomGroups = std::map<Residue, std::vector<OEChem::OEAtomBase*>>;

// The value every score stores where it cannot compute one.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Any NaN a computation produced is stored as the one quiet NaN.
inline double missing_if_nan(double v) { return std::isnan(v) ? kMissing : v; }

// Assigns per-element radii to every atom unless some heavy atom
// (atomic number > 1) already has a positive radius.
void ensure_atom_radii(OEChem::OEMolBase& mol);

// Every atom except hydrogens (atomic number exactly 1) that passes the mask.
AtomGroups group_atoms_by_residue(const OEChem::OEMolBase& mol, const AtomMask* mask);

double binned_atom_radius(double resolution);
double adaptive_atom_radius(double resolution, double b_factor);

// Throws GridError for a resolution <= 0 (NaN passes).
void check_resolution(double resolution);

// Assigns radii, groups the atoms and throws StructureError when none is left.
AtomGroups select_scored_atoms(OEChem::OEMolBase& mol, const AtomMask* mask);

// An atom's coordinates widened to double, and whether the map holds them.
struct AtomSite {
  double x, y, z;
  bool inside;
};

AtomSite read_atom_site(const OEChem::OEMolBase& mol, const OEChem::OEAtomBase& atom,
                        const OESystem::OEScalarGrid& grid);

// Arithmetic mean of the values added that are not NaN; NaN when none.
class NonMissingMean {
 public:
  void Add(double v) {
    if (std::isnan(v)) return;
    sum_ += v;
    ++count_;
  }
  double Mean() const { return count_ == 0 ? kMissing : sum_ / static_cast<double>(count_); }

 private:
  double sum_ = 0.0;
  size_t count_ = 0;
};

// The scoring loop of the averaging scores: each atom inside the map gets
// atom_value(atom, site), each outside atom NaN; residues and overall are the
// means of the atoms' non-NaN values.
template <class AtomValue>
DensityScoreResult score_by_atom_mean(const OEChem::OEMolBase& mol, const AtomGroups& groups,
                                      const OESystem::OEScalarGrid& grid, AtomValue atom_value) {
  DensityScoreResult result;
  NonMissingMean overall;
  for (const auto& [residue, atoms] : groups) {
    NonMissingMean residue_mean;
    for (const OEChem::OEAtomBase* atom : atoms) {
      const AtomSite site = read_atom_site(mol, *atom, grid);
      const double value = site.inside ? missing_if_nan(atom_value(*atom, site)) : kMissing;
      result.by_atom[atom->GetIdx()] = value;
      residue_mean.Add(value);
      overall.Add(value);
    }
    result.by_residue[residue] = residue_mean.Mean();
  }
  result.overall = overall.Mean();
  return result;
}

}  // namespace Quorvelan
