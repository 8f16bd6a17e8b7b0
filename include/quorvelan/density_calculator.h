// The calculated (model) density map of a molecule: structure factors from
// Cromer–Mann scattering factors and isotropic B-factors over all reflections
// within a resolution limit, symmetry images included, an optional flat bulk
// solvent, optional amplitude scaling in resolution shells, FFT synthesis,
// and sampling onto the geometry of a reference map scaled to it by least
// squares at the atoms.
#pragma once

#include <memory>  // std::unique_ptr
#include <vector>  // std::vector

#include "oechem.h"               // OEChem::OEMolBase, OEChem::OEAtomBase
#include "oesystem.h"             // OESystem::OEScalarGrid, OESystem::OEUnaryPredicate
#include "quorvelan/symop.h"      // SymOp
#include "quorvelan/unit_cell.h"  // UnitCell

namespace Quorvelan {

class DensityCalculator {
 public:
  DensityCalculator(const UnitCell& cell, const std::vector<SymOp>& ops);
  ~DensityCalculator();
  DensityCalculator(const DensityCalculator&) = delete;
  DensityCalculator& operator=(const DensityCalculator&) = delete;

  // A new heap grid, owned by the caller, with the geometry of `grid`. The
  // FFT box has round(length/spacing) points per cell axis; everything else
  // uses the cell's full geometry. `mask` may be null; k_sol = 0
  // switches bulk solvent off, which is otherwise a flat k_sol e/Å³ with
  // B-factor b_sol outside the atoms; n_scale_shells = 1 means no shell
  // scaling.
  // The output is scaled by the least-squares factor k = Σo·c / Σc² between
  // the reference (o) and the calculated map (c) at the atoms inside the
  // reference grid when k > 0, that is when the two agree in sign there;
  // otherwise (a blank reference, one of the other sign, or no atom inside
  // it) it stays in the units of the synthesis, electrons per Å³.
  // Atoms with a NaN or infinite coordinate are left out of the map and the
  // final scale; an atom with B = +∞ adds nothing to the structure factors
  // but excludes solvent and counts in the final scale like any other.
  // Throws GridError for a resolution that is not positive (NaN included),
  // n_scale_shells of 0 or 2^32 - 1, a cell whose angles are not all strictly
  // between 0° and 180° or close no cell, a
  // symmetry operator with an entry that is not finite, a reference grid
  // whose centre is not finite or whose spacing is not positive and finite,
  // k_sol or b_sol not finite, an FFT box (cell lengths over the grid
  // spacing) with an empty axis or 2^31 points or more, a cell too flat to
  // have a volume in double precision, reflection indices beyond 46340, or
  // k_sol and b_sol whose solvent term takes the density beyond single
  // precision; StructureError when no atom with a scattering factor and a
  // position is selected.
  OESystem::OEScalarGrid* Calculate(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                                    double resolution,
                                    const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask = nullptr,
                                    double k_sol = 0.35, double b_sol = 46.0,
                                    bool include_hydrogens = false,
                                    unsigned int n_scale_shells = 1) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Quorvelan
