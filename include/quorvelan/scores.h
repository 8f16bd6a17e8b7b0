// The five fit scores of a model against a density map, per atom, per residue
// and overall. Hydrogens are never scored; a null mask scores every other
// atom. Each score may assign per-element radii to the molecule when none of
// its heavy atoms has one.
#pragma once

#include "oechem.h"              // OEChem::OEMolBase, OEChem::OEAtomBase
#include "oesystem.h"            // OESystem::OEScalarGrid, OESystem::OEUnaryPredicate
#include "quorvelan/options.h"   // RsccOptions, RsrOptions, QScoreOptions, CoverageOptions
#include "quorvelan/result.h"    // DensityScoreResult

namespace Quorvelan {

using AtomMask = OESystem::OEUnaryPredicate<OEChem::OEAtomBase>;

// Real-space correlation between the observed map `grid` and `calc_grid` at
// the grid points around each atom. `calc_grid` must have grid's dimensions.
DensityScoreResult rscc(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                        double resolution, const AtomMask* mask = nullptr,
                        const OESystem::OEScalarGrid* calc_grid = nullptr,
                        const RsccOptions& options = RsccOptions());

// Real-space R factor sum|o - c| / sum|o + c| over the same points.
DensityScoreResult rsr(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                       double resolution, const AtomMask* mask = nullptr,
                       const OESystem::OEScalarGrid* calc_grid = nullptr,
                       const RsrOptions& options = RsrOptions());

// Correlation of the map around each atom with a reference Gaussian, sampled
// at the centre and on concentric shells of isolated points.
DensityScoreResult qscore(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                          double resolution, const AtomMask* mask = nullptr,
                          const QScoreOptions& options = QScoreOptions());

// Mean logistic support of the density at each atom centre and the midpoints
// of its bonds to non-hydrogen neighbours.
DensityScoreResult ediam(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                         double resolution, const AtomMask* mask = nullptr);

// 1 where the map at the atom reaches mean + Sigma * sd of the whole map, else
// 0; residues and overall are the covered fractions.
DensityScoreResult coverage(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                            const AtomMask* mask = nullptr,
                            const CoverageOptions& options = CoverageOptions());

}  // namespace Quorvelan
