// The common front of the fit scores: resolution check, radius assignment,
// grouping by residue, and the radii of rscc and rsr.
#include "score_front.h"

#include "quorvelan/errors.h"  // GridError, StructureError
#include "quorvelan/grid.h"    // grid_contains

namespace Quorvelan {

// Returns at the first heavy atom with a positive radius without touching any radius. Only when
// every heavy atom has radius <= 0, or there is none, are radii assigned to the whole molecule.
void ensure_atom_radii(OEChem::OEMolBase& mol) {
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(OEChem::OEIsHeavy()); atom;
       ++atom) {
    if (atom->GetRadius() > 0.0) return;
  }
  OEChem::OEAssignRadii(mol);
}

AtomGroups group_atoms_by_residue(const OEChem::OEMolBase& mol, const AtomMask* mask) {
  AtomGroups groups;
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (atom->GetAtomicNum() == 1) continue;
    if (mask && !(*mask)(*atom)) continue;
    // Atoms are appended in molecule iteration order, and the map orders residues by chain,
    // number, insert code and name.
    groups[Residue::FromAtom(*atom)].push_back(&*atom);
  }
  return groups;
}

// Examples: 0.8 gives 1.0, 1.5 gives 1.5, 3.0 gives 2.0, and 4.0 or above gives 2.5. NaN fails
// every test and also gives 2.5.
double binned_atom_radius(double resolution) {
  if (resolution < 1.0) return 1.0;
  if (resolution < 2.0) return 1.5;
  if (resolution < 4.0) return 2.0;
  return 2.5;
}

// Example: resolution 2 and B 30 give (0.015 - 0.004)·30 + 1.1 = 1.43. B <= 0 counts as 20 and
// resolution below 1 as 1; a NaN B gives NaN, which the !(r > 0.7) test turns into 0.7.
double adaptive_atom_radius(double resolution, double b_factor) {
  const double b = b_factor <= 0.0 ? 20.0 : b_factor;
  const double d = resolution < 1.0 ? 1.0 : resolution;
  double r = (0.015 - 0.002 * d) * b + (0.3 * d + 0.5);
  if (r > 2.7) r = 2.7;
  if (!(r > 0.7)) r = 0.7;
  return r;
}

void check_resolution(double resolution) {
  if (resolution <= 0.0) throw GridError("Resolution must be positive");
}

AtomGroups select_scored_atoms(OEChem::OEMolBase& mol, const AtomMask* mask) {
  ensure_atom_radii(mol);
  AtomGroups groups = group_atoms_by_residue(mol, mask);
  if (groups.empty()) throw StructureError("No scorable heavy atoms after applying mask");
  return groups;
}

AtomSite read_atom_site(const OEChem::OEMolBase& mol, const OEChem::OEAtomBase& atom,
                        const OESystem::OEScalarGrid& grid) {
  // The map test runs on the float coordinates, before they are widened.
  float xyz[3];
  mol.GetCoords(&atom, xyz);
  return {static_cast<double>(xyz[0]), static_cast<double>(xyz[1]), static_cast<double>(xyz[2]),
          grid_contains(grid, xyz[0], xyz[1], xyz[2])};
}

}  // namespace Quorvelan
