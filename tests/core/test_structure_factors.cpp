// The structure factors of a model: atom selection, reflections, symmetry
// images, the fast sum checked against the direct formula term by term, and
// the sum over operators of the atoms alone checked against all images.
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
#include "symmetry_sum.h"         // find_reflection_symmetry

using namespace Quorvelan;
using score_test::add_atom;
using score_test::ResidueSpec;

namespace {

const char* const kP212121 = "x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2";
const char* const kI222 =
    "x,y,z; -x,-y,z; x,-y,-z; -x,y,-z; x+1/2,y+1/2,z+1/2; -x+1/2,-y+1/2,z+1/2;"
    "x+1/2,-y+1/2,-z+1/2; -x+1/2,y+1/2,-z+1/2";
const char* const kP21 = "x,y,z; -x,y+1/2,-z";
const char* const kP213 =
    "x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2; z,x,y; z+1/2,-x+1/2,-y;"
    "-z,x+1/2,-y+1/2; -z+1/2,-x,y+1/2; y,z,x; -y,z+1/2,-x+1/2; -y+1/2,-z,x+1/2; y+1/2,-z+1/2,-x";
// A fourfold about z: a symmetry only of cells with a = b.
const char* const kP4 = "x,y,z; -y,x,z; -x,-y,z; y,-x,z";
const char* const kP41 = "x,y,z; -x,-y,z+1/2; -y,x,z+1/4; y,-x,z+3/4";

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

// A file's atoms in its own cell, or in `cell` when that is given.
struct PdbAtoms {
  UnitCell cell;
  SelectedAtoms selected;
};

PdbAtoms read_atoms(const std::string& name, const double* cell = nullptr) {
  const quorvelan_test::PdbModel pdb = quorvelan_test::ReadPdb(std::string(QUORVELAN_DATA_DIR) + "/structures/" + name);
  const double* c = cell ? cell : pdb.cell;
  PdbAtoms out{UnitCell(c[0], c[1], c[2], c[3], c[4], c[5]), {}};
  out.selected = select_atoms(*pdb.mol, out.cell, nullptr, false);
  return out;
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
  EXPECT_THROW(generate_reflections(UnitCell(10, 10, 1e6, 90, 90, 90), 1e-2), GridError);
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

// Whichever way the sum goes (the atoms alone combined over operators that
// permute the reflections, or image by image), every reflection agrees with
// the direct formula over all images, using the reflection list's own stol2.
TEST(ModelStructureFactors, AgreeWithTheDirectFormulaOverAllImages) {
  const double cubic[6] = {80, 80, 80, 90, 90, 90};
  const double square[6] = {40, 40, 40.24, 90, 90, 90};
  struct Case {
    const char* pdb;
    const double* cell;  // null: the file's own
    const char* ops;
    double resolution;
    bool permutes;  // expect the sum over operators rather than over images
  } cases[] = {
      {"1aki.pdb", nullptr, kP212121, 4.0, true},
      {"4oz7.pdb", nullptr, kI222, 2.5, true},
      {"5e5z.pdb", nullptr, kP21, 1.2, true},  // monoclinic, beta 101.22
      {"1aki.pdb", cubic, kP213, 7.0, true},
      {"4oz7.pdb", square, kP4, 3.0, true},
      {"4oz7.pdb", square, kP41, 3.0, true},
      {"4oz7.pdb", nullptr, kP4, 3.0, false},  // a != b: not a symmetry of the cell
      {"4oz7.pdb", nullptr, "", 2.5, false},   // no operators: the atoms alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdb) + " " + c.ops);
    const PdbAtoms in = read_atoms(c.pdb, c.cell);
    const std::vector<SymOp> ops = SymOp::ParseAll(c.ops);
    const ModelStructureFactors model = model_structure_factors(in.selected, in.cell, ops, c.resolution);
    const std::vector<Reflection>& refl = model.reflections;
    const std::vector<double> f0 = scattering_factor_table(refl, in.selected.types);
    const ExpandedAtoms images = expand_atoms(in.selected.atoms, ops);
    expect_matches_direct(refl, f0, images, model.f);

    const size_t n = refl.size(), atoms = in.selected.atoms.size();
    EXPECT_EQ(model.n_terms, c.permutes ? n * (atoms + ops.size()) : n * images.size());
    if (ops.empty()) {  // bit for bit the plain sum over the atoms
      const StructureFactors plain = compute_structure_factors(refl, f0, images, in.cell);
      EXPECT_EQ(std::memcmp(plain.re.data(), model.f.re.data(), n * sizeof(double)), 0);
      EXPECT_EQ(std::memcmp(plain.im.data(), model.f.im.data(), n * sizeof(double)), 0);
    }
    // Friedel mates stay exact conjugates, as the synthesis of a real map
    // expects.
    for (size_t r = 0; r < n; ++r) {
      ASSERT_EQ(model.f.re[n - 1 - r], model.f.re[r]) << r;
      ASSERT_EQ(model.f.im[n - 1 - r], -model.f.im[r]) << r;
    }
  }
}

// Which operator lists count as symmetries of which reflection lists.
TEST(ReflectionSymmetry, OnlyIntegerRotationsThatKeepEveryReflectionsLength) {
  SymOp nearly_identity;
  nearly_identity.R[4] = 1 + 1e-12;  // rounding of a parsed entry
  SymOp half_turn_scaled;
  half_turn_scaled.R[0] = 0.5;
  const std::vector<Reflection> square = generate_reflections(UnitCell(20, 20, 30, 90, 90, 90), 3);
  const std::vector<Reflection> oblong = generate_reflections(UnitCell(20, 22, 30, 90, 90, 90), 3);
  std::vector<Reflection> every_other;
  for (size_t r = 0; r < oblong.size(); r += 2) every_other.push_back(oblong[r]);
  // Every index in a box, so that the fourfold finds each image in the list,
  // at another length.
  std::vector<Reflection> oblong_box;
  for (int h = -2; h <= 2; ++h)
    for (int k = -2; k <= 2; ++k)
      for (int l = -2; l <= 2; ++l)
        if (h || k || l) oblong_box.push_back({h, k, l, 0.25 * (h * h / 400.0 + k * k / 484.0 + l * l / 900.0)});
  struct Case {
    const char* name;
    const std::vector<Reflection>* refl;
    std::vector<SymOp> ops;
    bool symmetric;
  } cases[] = {
      {"twofold screws", &oblong, SymOp::ParseAll(kP212121), true},
      {"fourfold, a = b", &square, SymOp::ParseAll(kP4), true},
      {"fourfold, a != b", &oblong, SymOp::ParseAll(kP4), false},
      {"fourfold, a != b, every image listed", &oblong_box, SymOp::ParseAll(kP4), false},
      {"twofold, every image listed", &oblong_box, SymOp::ParseAll("-x,-y,z"), true},
      {"threefold about the diagonal, a != c", &square, SymOp::ParseAll("z,x,y"), false},
      {"entry within rounding of 1", &oblong, {nearly_identity}, true},
      {"entry 0.5", &oblong, {half_turn_scaled}, false},
      {"infinite translation", &oblong, SymOp::ParseAll("x+1/0,y,z"), false},
      {"list missing mates", &every_other, SymOp::ParseAll(kP212121), false},
      {"no operators", &oblong, {}, false},
  };
  for (const Case& c : cases) {
    const std::optional<ReflectionSymmetry> found = find_reflection_symmetry(*c.refl, c.ops);
    EXPECT_EQ(found.has_value(), c.symmetric) << c.name;
    if (found) {
      EXPECT_EQ(found->translations.size(), c.ops.size()) << c.name;
    }
  }
}

TEST(ModelStructureFactors, BitIdenticalForAnyThreadCount) {
  const double cubic[6] = {80, 80, 80, 90, 90, 90};
  const PdbAtoms in = read_atoms("1aki.pdb", cubic);
  const std::vector<SymOp> ops = SymOp::ParseAll(kP213);
  const int threads = omp_get_max_threads();
  omp_set_num_threads(1);
  const ModelStructureFactors one = model_structure_factors(in.selected, in.cell, ops, 3.0);
  ASSERT_EQ(one.n_terms, one.reflections.size() * (in.selected.atoms.size() + ops.size()));
  ModelStructureFactors many[2];
  omp_set_num_threads(3);
  many[0] = model_structure_factors(in.selected, in.cell, ops, 3.0);
  omp_set_num_threads(std::max(threads, 8));
  many[1] = model_structure_factors(in.selected, in.cell, ops, 3.0);
  omp_set_num_threads(threads);
  const size_t bytes = one.reflections.size() * sizeof(double);
  for (const ModelStructureFactors& m : many) {
    EXPECT_EQ(std::memcmp(one.f.re.data(), m.f.re.data(), bytes), 0);
    EXPECT_EQ(std::memcmp(one.f.im.data(), m.f.im.data(), bytes), 0);
  }
}
