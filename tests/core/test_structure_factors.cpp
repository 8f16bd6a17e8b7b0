// The structure factors of a model: atom selection, reflections, symmetry
// images, and the fast sum checked against the direct formula term by term.
#include <gtest/gtest.h>

#include <omp.h>  // omp_set_num_threads

#include <cmath>    // std::cos, std::exp, std::sin
#include <cstring>  // std::memcmp
#include <string>

#include "quorvelan/errors.h"
#include "quorvelan/scattering.h"
#include "quorvelan/symop.h"
#include "quorvelan/unit_cell.h"
#include "score_fixtures.h"       // add_atom
#include "structure_factors.h"
#include "support/pdb_reader.h"   // ReadPdb

using namespace Quorvelan;
using score_test::add_atom;
using score_test::ResidueSpec;

namespace {

const char* const kP212121 = "x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2";
const char* const kI222 =
    "x,y,z; -x,-y,z; x,-y,-z; -x,y,-z; x+1/2,y+1/2,z+1/2; -x+1/2,-y+1/2,z+1/2;"
    "x+1/2,-y+1/2,-z+1/2; -x+1/2,y+1/2,-z+1/2";

// The sum as written: an exponential, a cosine and a sine per term. `scale`
// holds, per reflection, the sum of the terms' magnitudes.
struct DirectSum {
  StructureFactors f;
  std::vector<double> scale;
};

DirectSum direct_structure_factors(const std::vector<Reflection>& refl, const std::vector<double>& f0,
                                   const ExpandedAtoms& atoms) {
  const size_t n = refl.size();
  DirectSum out{{std::vector<double>(n), std::vector<double>(n)}, std::vector<double>(n)};
#pragma omp parallel for schedule(dynamic, 64)
  for (long long r = 0; r < static_cast<long long>(n); ++r) {
    const Reflection& p = refl[r];
    double re = 0, im = 0, magnitude = 0;
    for (size_t i = 0; i < atoms.size(); ++i) {
      const double t = std::exp(-atoms.B[i] * p.stol2);
      const double f = f0[size_t(atoms.type[i]) * n + size_t(r)];
      const double phi = (p.k * atoms.y[i] + p.h * atoms.x[i] + p.l * atoms.z[i]) * (-6.283185307179586);
      re += std::cos(phi) * (t * f);
      im += std::sin(phi) * (t * f);
      magnitude += std::fabs(t * f);
    }
    out.f.re[r] = re;
    out.f.im[r] = im;
    out.scale[r] = magnitude;
  }
  return out;
}

// Every reflection within 1e-9 of its terms' summed magnitudes.
void expect_matches_direct(const std::vector<Reflection>& refl, const std::vector<double>& f0,
                           const ExpandedAtoms& atoms, const StructureFactors& fast) {
  const DirectSum direct = direct_structure_factors(refl, f0, atoms);
  ASSERT_EQ(fast.re.size(), refl.size());
  int reported = 0;
  for (size_t r = 0; r < refl.size(); ++r) {
    const double tol = 1e-9 * direct.scale[r];
    const bool ok = std::fabs(fast.re[r] - direct.f.re[r]) <= tol &&
                    std::fabs(fast.im[r] - direct.f.im[r]) <= tol;
    if (!ok && reported++ < 5)
      ADD_FAILURE() << "reflection " << refl[r].h << " " << refl[r].k << " " << refl[r].l << ": "
                    << fast.re[r] << "," << fast.im[r] << " vs " << direct.f.re[r] << ","
                    << direct.f.im[r];
  }
  EXPECT_EQ(reported, 0);
}

struct PreparedModel {
  UnitCell cell;
  std::vector<Reflection> reflections;
  std::vector<double> f0;
  ExpandedAtoms atoms;
};

// The model of a bundled PDB file in its own cell, or placed in `cell`.
PreparedModel prepare_pdb(const std::string& name, const char* ops, double resolution,
                          const UnitCell* cell = nullptr) {
  const quorvelan_test::PdbModel pdb = quorvelan_test::ReadPdb(std::string(QUORVELAN_DATA_DIR) + "/structures/" + name);
  PreparedModel m;
  m.cell = cell ? *cell : UnitCell(pdb.cell[0], pdb.cell[1], pdb.cell[2], pdb.cell[3], pdb.cell[4], pdb.cell[5]);
  const SelectedAtoms selected = select_atoms(*pdb.mol, m.cell, nullptr, false);
  m.reflections = generate_reflections(m.cell, resolution);
  m.f0 = scattering_factor_table(m.reflections, selected.types);
  m.atoms = expand_atoms(selected.atoms, SymOp::ParseAll(ops));
  return m;
}

StructureFactors fast_sum(const PreparedModel& m) {
  return compute_structure_factors(m.reflections, m.f0, m.atoms, m.cell);
}

}  // namespace

TEST(Reflections, CubicCellToHalfItsLength) {
  const std::vector<Reflection> refl = generate_reflections(UnitCell(10, 10, 10, 90, 90, 90), 5);
  ASSERT_EQ(refl.size(), 32u);
  EXPECT_EQ(refl[0].h, -2);
  EXPECT_EQ(refl[0].k, 0);
  EXPECT_EQ(refl[0].l, 0);
  for (size_t r = 0; r < refl.size(); ++r) {
    const int n2 = refl[r].h * refl[r].h + refl[r].k * refl[r].k + refl[r].l * refl[r].l;
    EXPECT_TRUE(n2 > 0 && n2 <= 4) << r;
    EXPECT_DOUBLE_EQ(refl[r].stol2, n2 / 400.0);
    if (r > 0) {  // h outermost, l innermost
      const Reflection& p = refl[r - 1];
      EXPECT_TRUE(std::make_tuple(p.h, p.k, p.l) < std::make_tuple(refl[r].h, refl[r].k, refl[r].l));
    }
    // Friedel mates mirror each other through the list.
    EXPECT_EQ(refl[refl.size() - 1 - r].h, -refl[r].h);
    EXPECT_EQ(refl[refl.size() - 1 - r].l, -refl[r].l);
  }
  EXPECT_TRUE(generate_reflections(UnitCell(10, 10, 10, 90, 90, 90), 100).empty());
  EXPECT_THROW(generate_reflections(UnitCell(10, 10, 1e6, 90, 90, 90), 1e-2), std::length_error);
}

TEST(AtomSelection, HydrogensMaskElementsAndBFactors) {
  OEChem::OEGraphMol mol;
  ResidueSpec zero_b, negative_b, nan_b;
  zero_b.bfactor = 0.0f;
  negative_b.bfactor = -5.0f;
  nan_b.bfactor = NAN;
  add_atom(mol, 6, 1, 2, 3, zero_b);
  add_atom(mol, 1, 0, 0, 0);
  add_atom(mol, 0, 0, 0, 0);   // wildcard: no scattering factor
  add_atom(mol, 99, 0, 0, 0);  // beyond the table
  add_atom(mol, 8, 0, 0, 0, negative_b);
  add_atom(mol, 6, 0, 0, 0, nan_b)->SetFormalCharge(7);  // no C7+ row: neutral carbon
  add_atom(mol, 1, 0, 0, 0)->SetFormalCharge(-1);
  OEChem::OEAtomBase* unrecorded = mol.NewAtom(7);        // default record: B = 20
  const float xyz[3] = {5, 5, 5};
  mol.SetCoords(unrecorded, xyz);
  const UnitCell cell(10, 20, 40, 90, 90, 90);

  const SelectedAtoms heavy = select_atoms(mol, cell, nullptr, false);
  ASSERT_EQ(heavy.atoms.size(), 4u);
  EXPECT_DOUBLE_EQ(heavy.atoms[0].x, 0.1);
  EXPECT_DOUBLE_EQ(heavy.atoms[0].y, 0.1);
  EXPECT_DOUBLE_EQ(heavy.atoms[0].z, 0.075);
  for (const AtomRecord& a : heavy.atoms) EXPECT_EQ(a.B, 20.0);
  ASSERT_EQ(heavy.types.size(), 4u);  // (6,0), (8,0), (6,7), (7,0)
  EXPECT_EQ(heavy.types[2].atomic_number, 6);
  EXPECT_EQ(heavy.types[2].formal_charge, 7);
  EXPECT_EQ(heavy.atoms[2].type, 2);

  const SelectedAtoms all = select_atoms(mol, cell, nullptr, true);
  ASSERT_EQ(all.atoms.size(), 6u);
  EXPECT_EQ(all.types[1].atomic_number, 1);
  EXPECT_EQ(all.types[1].formal_charge, 0);
  EXPECT_EQ(all.types[4].formal_charge, -1);  // H- keeps its own type and row

  const OEChem::OEHasAtomicNum oxygen(8);
  const SelectedAtoms masked = select_atoms(mol, cell, &oxygen, true);
  ASSERT_EQ(masked.atoms.size(), 1u);
  EXPECT_EQ(masked.types[0].atomic_number, 8);

  // The f0 table follows each type's row, falling back for the ion.
  const std::vector<Reflection> refl = generate_reflections(cell, 4);
  const std::vector<double> f0 = scattering_factor_table(refl, all.types);
  const size_t n = refl.size();
  EXPECT_EQ(f0[1 * n + 3], get_scattering_factors(1, 0)->Evaluate(refl[3].stol2));
  EXPECT_EQ(f0[4 * n + 3], get_scattering_factors(1, -1)->Evaluate(refl[3].stol2));
  EXPECT_EQ(f0[3 * n + 3], get_scattering_factors(6, 0)->Evaluate(refl[3].stol2));
}

TEST(SymmetryExpansion, ImagesOfEachAtomAreAdjacent) {
  const std::vector<AtomRecord> atoms = {{0.1, 0.2, 0.3, 15, 0}, {0.4, 0.5, 0.6, 25, 1}};
  EXPECT_EQ(expand_atoms(atoms, {}).size(), 2u);
  const ExpandedAtoms e = expand_atoms(atoms, SymOp::ParseAll(kP212121));
  ASSERT_EQ(e.size(), 8u);
  EXPECT_DOUBLE_EQ(e.x[1], -0.1 + 0.5);
  EXPECT_DOUBLE_EQ(e.z[1], 0.3 + 0.5);
  EXPECT_DOUBLE_EQ(e.y[3], 0.2 + 0.5);  // no wrapping into the cell
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(e.B[i], i < 4 ? 15 : 25);
    EXPECT_EQ(e.type[i], i < 4 ? 0 : 1);
  }
}

TEST(StructureFactorSum, CarbonAtTheOriginIsRealAndDecays) {
  const UnitCell cell(12, 15, 9, 90, 90, 90);
  const std::vector<Reflection> refl = generate_reflections(cell, 2);
  const std::vector<double> f0 = scattering_factor_table(refl, {{6, 0}});
  const ExpandedAtoms atoms = expand_atoms({{0, 0, 0, 20, 0}}, {});
  const StructureFactors f = compute_structure_factors(refl, f0, atoms, cell);
  const CromerMannCoeffs& carbon = *get_scattering_factors(6);
  for (size_t r = 0; r < refl.size(); ++r) {
    const double expected = carbon.Evaluate(refl[r].stol2) * std::exp(-20 * refl[r].stol2);
    EXPECT_NEAR(f.re[r], expected, 1e-13 * expected);
    EXPECT_EQ(f.im[r], 0.0);
  }
}

// Many types, B-factors and positions outside the cell, in cells of every
// kind of obliqueness, summed over a list without Friedel symmetry (every
// other reflection) as well as the full one.
TEST(StructureFactorSum, AgreesWithTheDirectFormula) {
  const ScatteringType types[] = {{6, 0}, {8, -1}, {26, 3}, {1, 0}, {16, 0}};
  std::vector<AtomRecord> atoms;
  for (int i = 0; i < 37; ++i)
    atoms.push_back({std::sin(1.7 * i) * 1.3, std::cos(0.3 * i + 1), 0.05 * i - 0.4, 2.0 + 3.7 * i, i % 5});
  // B-factors far beyond any refinement's, whose coupled terms in the
  // triclinic cell would leave the range of doubles if tabled.
  std::vector<AtomRecord> extreme = atoms;
  extreme[3].B = 2e4;
  extreme[11].B = 1e5;
  extreme[20].B = 7000;
  struct Case {
    const char* name;
    UnitCell cell;
    const char* ops;
    const std::vector<AtomRecord>* atoms;
  } cases[] = {
      {"orthogonal", UnitCell(23.1, 17.4, 31.6, 90, 90, 90), kP212121, &atoms},
      {"monoclinic", UnitCell(23.1, 17.4, 31.6, 90, 107, 90), "x,y,z; -x,y+1/2,-z", &atoms},
      {"hexagonal", UnitCell(23.1, 23.1, 31.6, 90, 90, 120), "x,y,z; -y,x-y,z; -x+y,-x,z", &atoms},
      {"monoclinic, a unique", UnitCell(23.1, 17.4, 31.6, 113, 90, 90), "", &atoms},
      {"triclinic", UnitCell(23.1, 17.4, 31.6, 80, 105, 95), "", &atoms},
      {"triclinic, extreme B", UnitCell(23.1, 17.4, 31.6, 80, 105, 95), "", &extreme},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExpandedAtoms e = expand_atoms(*c.atoms, SymOp::ParseAll(c.ops));
    std::vector<Reflection> full = generate_reflections(c.cell, 1.6);
    std::vector<Reflection> half;
    for (size_t r = 0; r < full.size(); r += 2) half.push_back(full[r]);
    for (const std::vector<Reflection>* refl : {&full, &half}) {
      const std::vector<double> f0 = scattering_factor_table(*refl, {std::begin(types), std::end(types)});
      expect_matches_direct(*refl, f0, e, compute_structure_factors(*refl, f0, e, c.cell));
    }
  }
}

TEST(StructureFactorSum, AgreesWithTheDirectFormulaOnARealStructure) {
  const PreparedModel m = prepare_pdb("4oz7.pdb", kI222, 1.8);
  ASSERT_EQ(m.atoms.size(), 181u * 8);
  expect_matches_direct(m.reflections, m.f0, m.atoms, fast_sum(m));
}

// Lysozyme in its own cell and in a triclinic one, whose k and l terms
// couple (the scaled inner loop).
const UnitCell kTriclinic(65, 70, 60, 80, 105, 95);

TEST(StructureFactorSum, BitIdenticalForAnyThreadCount) {
  for (const UnitCell* cell : {static_cast<const UnitCell*>(nullptr), &kTriclinic}) {
    const PreparedModel m = prepare_pdb("1aki.pdb", cell ? "" : kP212121, 3.0, cell);
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const StructureFactors one = fast_sum(m);
    StructureFactors many[2];
    omp_set_num_threads(3);
    many[0] = fast_sum(m);
    omp_set_num_threads(std::max(threads, 8));
    many[1] = fast_sum(m);
    omp_set_num_threads(threads);
    const size_t bytes = one.re.size() * sizeof(double);
    for (const StructureFactors& f : many) {
      EXPECT_EQ(std::memcmp(one.re.data(), f.re.data(), bytes), 0);
      EXPECT_EQ(std::memcmp(one.im.data(), f.im.data(), bytes), 0);
    }
  }
}

TEST(StructureFactorSum, EveryInnerLoopGivesTheSameBits) {
  for (const PreparedModel& m : {prepare_pdb("4oz7.pdb", kI222, 2.5), prepare_pdb("1aki.pdb", "", 3.0, &kTriclinic)}) {
    const StructureFactors fastest = fast_sum(m);
    const StructureFactors portable = compute_structure_factors(m.reflections, m.f0, m.atoms, m.cell,
                                                                SumKernel::kPortable);
    const size_t bytes = fastest.re.size() * sizeof(double);
    EXPECT_EQ(std::memcmp(fastest.re.data(), portable.re.data(), bytes), 0);
    EXPECT_EQ(std::memcmp(fastest.im.data(), portable.im.data(), bytes), 0);
  }
}

TEST(ModelStructureFactors, NoSelectedAtomIsAStructureError) {
  OEChem::OEGraphMol mol;
  add_atom(mol, 1, 0, 0, 0);
  add_atom(mol, 0, 1, 1, 1);
  const UnitCell cell(10, 10, 10, 90, 90, 90);
  try {
    model_structure_factors(mol, cell, {}, 2.0, nullptr, false);
    FAIL() << "no error";
  } catch (const StructureError& e) {
    EXPECT_STREQ(e.what(), "No scorable atoms with known scattering factors");
  }
  const ModelStructureFactors hydrogens = model_structure_factors(mol, cell, {}, 2.0, nullptr, true);
  EXPECT_EQ(hydrogens.n_terms, hydrogens.reflections.size());
}
