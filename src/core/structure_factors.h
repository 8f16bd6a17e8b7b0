// The structure factors of a model: the selected atoms with their B-factors
// and scattering types, the reflections within a resolution limit, the f0
// table, the symmetry images, and the sum over atoms for every reflection.
#pragma once

#include <cstddef>  // size_t
#include <vector>   // std::vector

#include "oechem.h"               // OEChem::OEMolBase, OEChem::OEAtomBase
#include "oesystem.h"             // OESystem::OEUnaryPredicate
#include "quorvelan/symop.h"      // SymOp
#include "quorvelan/unit_cell.h"  // UnitCell

namespace Quorvelan {

struct AtomRecord {
  double x, y, z;  // fractional
  double B;        // isotropic B-factor (Å²)
  int type;        // index into the scattering types
};

struct ScatteringType {
  int atomic_number;
  int formal_charge;
};

struct SelectedAtoms {
  std::vector<AtomRecord> atoms;      // molecule order
  std::vector<ScatteringType> types;  // order of first appearance
};

// Atoms with a scattering factor and finite coordinates that pass the mask
// (and, unless include_hydrogens, are not hydrogen), at fractional positions
// of the full cell; a B-factor that is not positive becomes 20. May be empty.
SelectedAtoms select_atoms(const OEChem::OEMolBase& mol, const UnitCell& cell,
                           const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                           bool include_hydrogens);

struct Reflection {
  int h, k, l;
  double stol2;  // (sin θ/λ)² = s²/4 in Å⁻², s² = |Mᵀ·h|² of the cell
};

// Every (h, k, l) other than (0, 0, 0) with d-spacing at least `d` in the
// cell; h outermost, l innermost, each from -ceil(length/d) to
// +ceil(length/d). The list is therefore its own reverse negated (Friedel
// mates at r and n-1-r). For cells with three right angles s² is
// h²/a² + k²/b² + l²/c². Throws GridError when an index bound would not fit
// the 32-bit index arithmetic (a list of more than 10^14 entries).
std::vector<Reflection> generate_reflections(const UnitCell& cell, double d);

// True when reflection n-1-r is the Friedel mate of reflection r for every r
// (as generate_reflections lists them): the second half then determines the
// first, F(-h) being conj(F(h)).
bool friedel_symmetric(const std::vector<Reflection>& reflections);

// f0 of every type at every reflection, type-major: f0[t * n_reflections + r],
// so that the reflections of one type lie next to each other for the sum.
std::vector<double> scattering_factor_table(const std::vector<Reflection>& reflections,
                                            const std::vector<ScatteringType>& types);

// The symmetry images of the atoms as parallel arrays: atom by atom, one
// entry per operator in list order (the atom itself when there is none).
struct ExpandedAtoms {
  std::vector<double> x, y, z, B;
  std::vector<int> type;
  size_t size() const { return x.size(); }
};

ExpandedAtoms expand_atoms(const std::vector<AtomRecord>& atoms, const std::vector<SymOp>& ops);

struct StructureFactors {
  std::vector<double> re, im;  // reflection order
};

// Which inner loop the sum runs: the fastest the processor offers, or the
// one every build has. Both give the same bits.
enum class SumKernel { kFastest, kPortable };

// F(h) = sum_i f0_i(s) · exp(-B_i·s²/4) · exp(-2πi h·x_i) over the atoms in
// order, for every reflection, in parallel over reflections; an atom with
// B = +∞ adds nothing. The B-factor
// term is split over the three indices with the cell's reciprocal metric, so
// the reflections must come from generate_reflections of this cell. The
// result does not depend on the number of threads.
StructureFactors compute_structure_factors(const std::vector<Reflection>& reflections,
                                           const std::vector<double>& f0,
                                           const ExpandedAtoms& atoms, const UnitCell& cell,
                                           SumKernel kernel = SumKernel::kFastest);

// Selection, reflections, f0 table, symmetry and the sum, as the density
// calculator runs them. Throws StructureError when no atom is selected.
struct ModelStructureFactors {
  std::vector<Reflection> reflections;
  StructureFactors f;
  // The terms summed, counting both Friedel mates (of which the sum computes
  // one from the other): reflections × selected atoms plus reflections ×
  // operators when the operators permute the reflections (the atoms summed
  // alone, then their images combined per reflection); otherwise
  // reflections × symmetry images (selected atoms × max(1, operators)).
  size_t n_terms = 0;
};

// select_atoms, refusing an empty selection with StructureError.
SelectedAtoms select_model_atoms(const OEChem::OEMolBase& mol, const UnitCell& cell,
                                 const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                                 bool include_hydrogens);

// The structure factors of a selection that is not empty. When the operators
// are symmetries of the reflection list (find_reflection_symmetry), the atoms
// are summed without their images and the operators applied per reflection;
// otherwise every image is summed. Both give the same structure factors to
// rounding, and neither depends on the number of threads.
ModelStructureFactors model_structure_factors(const SelectedAtoms& selected, const UnitCell& cell,
                                              const std::vector<SymOp>& ops, double resolution);

ModelStructureFactors model_structure_factors(
    const OEChem::OEMolBase& mol, const UnitCell& cell, const std::vector<SymOp>& ops,
    double resolution, const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
    bool include_hydrogens);

}  // namespace Quorvelan
