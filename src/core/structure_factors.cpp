// The inputs of the structure-factor sum: the selected atoms with their
// B-factors and scattering types, the reflections within a resolution limit,
// the f0 table and the symmetry images; and the structure factors of a model
// as the density calculator computes them, over the crystal's symmetry where
// the operators permute the reflections.
#include "structure_factors.h"

#include <algorithm>  // std::max
#include <cmath>      // std::ceil
#include <optional>   // std::optional

#include "cell_geometry.h"         // CellGeometry, cell_geometry
#include "point3.h"                // finite_position
#include "quorvelan/errors.h"      // GridError, StructureError
#include "quorvelan/scattering.h"  // get_scattering_factors
#include "symmetry_sum.h"          // find_reflection_symmetry, sum_over_operators

namespace Quorvelan {

namespace {

// Bounds above this would overflow the 32-bit squares of the indices.
constexpr double kMaxIndex = 46340;

}  // namespace

bool friedel_symmetric(const std::vector<Reflection>& refl) {
  const size_t n = refl.size();
  if (n % 2 != 0) return false;
  for (size_t r = 0; r < n / 2; ++r) {
    const Reflection& p = refl[r];
    const Reflection& q = refl[n - 1 - r];
    if (p.h != -q.h || p.k != -q.k || p.l != -q.l || !(p.stol2 == q.stol2)) return false;
  }
  return true;
}

SelectedAtoms select_atoms(const OEChem::OEMolBase& mol, const UnitCell& cell,
                           const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                           bool include_hydrogens) {
  SelectedAtoms selected;
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (!include_hydrogens && atom->GetAtomicNum() == 1) continue;
    if (mask && !(*mask)(*atom)) continue;
    const int z = static_cast<int>(atom->GetAtomicNum());
    const int q = atom->GetFormalCharge();
    if (!get_scattering_factors(atom->GetAtomicNum(), q)) continue;
    float xyz[3];
    mol.GetCoords(&*atom, xyz);
    // An atom without a position (a NaN or infinite coordinate) has no place
    // in the crystal; leaving it out keeps the rest of the map.
    if (!finite_position(xyz)) continue;
    const std::array<double, 3> frac = cell.CartesianToFractional(xyz[0], xyz[1], xyz[2]);
    double b = OEChem::OEAtomGetResidue(&*atom).GetBFactor();
    if (!(b > 0.0)) b = 20.0;
    int type = 0;
    while (type < static_cast<int>(selected.types.size()) &&
           !(selected.types[type].atomic_number == z && selected.types[type].formal_charge == q))
      ++type;
    if (type == static_cast<int>(selected.types.size())) selected.types.push_back({z, q});
    selected.atoms.push_back({frac[0], frac[1], frac[2], b, type});
  }
  return selected;
}

std::vector<Reflection> generate_reflections(const UnitCell& cell, double d) {
  const CellGeometry geometry = cell_geometry(cell);
  const double a = cell.a, b = cell.b, c = cell.c;
  const double inv = 1.0 / d;
  const double inv2 = inv * inv;
  // |h| ≤ a/d holds for any cell: h = a·s for the reciprocal vector s.
  const double bounds[3] = {std::ceil(inv * a), std::ceil(inv * b), std::ceil(inv * c)};
  for (double bound : bounds)
    if (!(bound <= kMaxIndex))
      throw GridError("reflection indices beyond 46340: the reflection list would be too long");
  // Negative bounds (from negative lengths) give empty ranges.
  const int h_max = static_cast<int>(std::max(bounds[0], -1.0));
  const int k_max = static_cast<int>(std::max(bounds[1], -1.0));
  const int l_max = static_cast<int>(std::max(bounds[2], -1.0));
  std::vector<Reflection> reflections;
  for (int h = -h_max; h <= h_max; ++h)
    for (int k = -k_max; k <= k_max; ++k)
      for (int l = -l_max; l <= l_max; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const double s2 = geometry.orthogonal
                              ? double(h * h) / (a * a) + double(k * k) / (b * b) + double(l * l) / (c * c)
                              : geometry.reciprocal_length_squared(h, k, l);
        if (inv2 >= s2) reflections.push_back({h, k, l, s2 * 0.25});
      }
  return reflections;
}

std::vector<double> scattering_factor_table(const std::vector<Reflection>& reflections,
                                            const std::vector<ScatteringType>& types) {
  const size_t n = reflections.size();
  std::vector<double> f0(types.size() * n);
  std::vector<const CromerMannCoeffs*> coeffs;
  for (const ScatteringType& type : types)
    coeffs.push_back(get_scattering_factors(static_cast<unsigned int>(type.atomic_number), type.formal_charge));
  // Friedel mates share stol2, so a list that is its own reverse negated is
  // evaluated in its second half only.
  const size_t first = friedel_symmetric(reflections) ? n / 2 : 0;
#pragma omp parallel for schedule(static)
  for (long long r = static_cast<long long>(first); r < static_cast<long long>(n); ++r)
    for (size_t t = 0; t < types.size(); ++t) f0[t * n + size_t(r)] = coeffs[t]->Evaluate(reflections[size_t(r)].stol2);
  for (size_t t = 0; t < types.size(); ++t)
    for (size_t r = 0; r < first; ++r) f0[t * n + r] = f0[t * n + n - 1 - r];
  return f0;
}

ExpandedAtoms expand_atoms(const std::vector<AtomRecord>& atoms, const std::vector<SymOp>& ops) {
  const size_t images = std::max<size_t>(1, ops.size());
  ExpandedAtoms out;
  for (std::vector<double>* v : {&out.x, &out.y, &out.z, &out.B}) v->reserve(atoms.size() * images);
  out.type.reserve(atoms.size() * images);
  for (const AtomRecord& atom : atoms) {
    for (size_t o = 0; o < images; ++o) {
      const std::array<double, 3> p =
          ops.empty() ? std::array<double, 3>{atom.x, atom.y, atom.z} : ops[o].Apply(atom.x, atom.y, atom.z);
      out.x.push_back(p[0]);
      out.y.push_back(p[1]);
      out.z.push_back(p[2]);
      out.B.push_back(atom.B);
      out.type.push_back(atom.type);
    }
  }
  return out;
}
SelectedAtoms select_model_atoms(const OEChem::OEMolBase& mol, const UnitCell& cell,
                                 const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                                 bool include_hydrogens) {
  SelectedAtoms selected = select_atoms(mol, cell, mask, include_hydrogens);
  if (selected.atoms.empty()) throw StructureError("No scorable atoms with known scattering factors");
  return selected;
}

ModelStructureFactors model_structure_factors(
    const OEChem::OEMolBase& mol, const UnitCell& cell, const std::vector<SymOp>& ops,
    double resolution, const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
    bool include_hydrogens) {
  return model_structure_factors(select_model_atoms(mol, cell, mask, include_hydrogens), cell, ops,
                                 resolution);
}

ModelStructureFactors model_structure_factors(const SelectedAtoms& selected, const UnitCell& cell,
                                              const std::vector<SymOp>& ops, double resolution) {
  ModelStructureFactors model;
  model.reflections = generate_reflections(cell, resolution);
  const std::vector<double> f0 = scattering_factor_table(model.reflections, selected.types);
  // With operators that permute the reflections the atoms are summed alone
  // and their images added per reflection; otherwise image by image.
  const std::optional<ReflectionSymmetry> symmetry = find_reflection_symmetry(model.reflections, ops);
  const ExpandedAtoms expanded = expand_atoms(selected.atoms, symmetry ? std::vector<SymOp>() : ops);
  model.f = compute_structure_factors(model.reflections, f0, expanded, cell);
  model.n_terms = model.reflections.size() * expanded.size();
  if (symmetry) {
    model.f = sum_over_operators(*symmetry, model.reflections, model.f);
    model.n_terms += model.reflections.size() * symmetry->translations.size();
  }
  return model;
}
}  // namespace Quorvelan
