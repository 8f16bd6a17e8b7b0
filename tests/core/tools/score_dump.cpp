// Test support: scores a PDB model against a deterministic synthetic map and
// prints, as JSON, everything an independent reimplementation needs: grid
// geometry, atoms (coordinates, radii, B-factors, residues, bonded atoms) and
// every per-atom, per-residue and overall value of the five scores. The
// observed and calculated maps are written as raw little-endian float32 files
// (x fastest) into the output directory.
//
//   score_dump MODEL.pdb OUTDIR > scores.json
#include <cmath>    // std::isnan
#include <cstdio>   // std::printf, std::fopen
#include <string>   // std::string
#include <utility>  // std::pair
#include <vector>   // std::vector

#include "quorvelan/scores.h"
#include "support/pdb_reader.h"
#include "support/synthetic_map.h"

namespace {

void print_number(double v) {
  if (std::isnan(v))
    std::printf("NaN");
  else
    std::printf("%.17g", v);
}

void print_residue(const Quorvelan::Residue& r) {
  // Residue texts from a PDB file hold no quotes or backslashes.
  std::printf("[\"%s\", %d, \"%s\", \"%s\"]", r.name.c_str(), r.number, r.insert_code.c_str(),
              r.chain.c_str());
}

void print_result(const char* name, const Quorvelan::DensityScoreResult& result, bool last) {
  std::printf("  \"%s\": {\"overall\": ", name);
  print_number(result.overall);
  std::printf(",\n    \"by_atom\": {");
  const char* sep = "";
  for (const auto& [idx, v] : result.by_atom) {
    std::printf("%s\"%u\": ", sep, idx);
    print_number(v);
    sep = ", ";
  }
  std::printf("},\n    \"by_residue\": [");
  sep = "";
  for (const auto& [res, v] : result.by_residue) {
    std::printf("%s[", sep);
    print_residue(res);
    std::printf(", ");
    print_number(v);
    std::printf("]");
    sep = ", ";
  }
  std::printf("]}%s\n", last ? "" : ",");
}

bool write_values(const OESystem::OEScalarGrid& grid, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const size_t n = grid.GetSize();
  const bool ok = std::fwrite(grid.GetValues(), sizeof(float), n, f) == n;
  return std::fclose(f) == 0 && ok;
}

double squared_distance(const float* a, const float* b) {
  double d2 = 0.0;
  for (int k = 0; k < 3; ++k) d2 += (double(a[k]) - b[k]) * (double(a[k]) - b[k]);
  return d2;
}

// Bonds between heavy atoms by distance, and a hydrogen on every tenth
// nitrogen so that the hydrogen rules take part.
void add_bonds_and_some_hydrogens(OEChem::OEMolBase& mol) {
  std::vector<OEChem::OEAtomBase*> atoms = mol.AtomList();
  std::vector<std::pair<OEChem::OEAtomBase*, std::vector<float>>> heavy;
  for (OEChem::OEAtomBase* atom : atoms) {
    std::vector<float> xyz(3);
    mol.GetCoords(atom, xyz.data());
    heavy.emplace_back(atom, xyz);
  }
  for (size_t i = 0; i < heavy.size(); ++i)
    for (size_t j = i + 1; j < heavy.size(); ++j) {
      const bool sulfur = heavy[i].first->GetAtomicNum() == 16 || heavy[j].first->GetAtomicNum() == 16;
      const double cutoff = sulfur ? 2.2 : 1.9;
      if (squared_distance(heavy[i].second.data(), heavy[j].second.data()) < cutoff * cutoff)
        mol.NewBond(heavy[i].first, heavy[j].first);
    }
  int nitrogens = 0;
  for (auto& [atom, xyz] : heavy) {
    if (atom->GetAtomicNum() != 7 || nitrogens++ % 10 != 0) continue;
    OEChem::OEAtomBase* h = mol.NewAtom(1);
    const float at[3] = {xyz[0] + 1.0f, xyz[1], xyz[2]};
    mol.SetCoords(h, at);
    OEChem::OEAtomSetResidue(h, OEChem::OEAtomGetResidue(atom));
    mol.NewBond(atom, h);
  }
}

// The first residues only: keeps the slow ADAPTIVE reference short and puts
// a mask in play.
class FirstResidues : public OEChem::OEUnaryAtomPred {
 public:
  bool operator()(const OEChem::OEAtomBase& atom) const override {
    return OEChem::OEAtomGetResidue(&atom).GetResidueNumber() <= 20;
  }
  OEChem::OEUnaryAtomPred* CreateCopy() const override { return new FirstResidues(*this); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODEL.pdb OUTDIR\n", argv[0]);
    return 2;
  }
  quorvelan_test::PdbModel model = quorvelan_test::ReadPdb(argv[1]);
  OEChem::OEMolBase& mol = *model.mol;
  add_bonds_and_some_hydrogens(mol);

  // Cut 6 Å off the model's high-x side so that some atoms lie off the map.
  const double pad_low[3] = {3.0, 3.0, 3.0}, pad_high[3] = {-6.0, 3.0, 3.0};
  const double spacing = 0.5, resolution = 2.0;
  auto observed = quorvelan_test::model_box_grid(mol, spacing, pad_low, pad_high);
  auto calculated = quorvelan_test::model_box_grid(mol, spacing, pad_low, pad_high);
  quorvelan_test::add_atom_gaussians(*observed, mol, 0.6, 0.1);
  quorvelan_test::add_noise(*observed, 0.05, 20240611);
  quorvelan_test::add_atom_gaussians(*calculated, mol, 0.5, 0.12);

  const std::string outdir = argv[2];
  if (!write_values(*observed, outdir + "/map.f32") ||
      !write_values(*calculated, outdir + "/calc.f32")) {
    std::fprintf(stderr, "cannot write the maps into %s\n", outdir.c_str());
    return 1;
  }

  using namespace Quorvelan;
  const DensityScoreResult rscc_result = rscc(mol, *observed, resolution, nullptr, calculated.get());
  const DensityScoreResult rsr_result = rsr(mol, *observed, resolution, nullptr, calculated.get());
  const DensityScoreResult qscore_result = qscore(mol, *observed, resolution);
  QScoreOptions adaptive;
  adaptive.SetRadialSampling(RadialSampling::ADAPTIVE);
  const FirstResidues first_residues;
  const DensityScoreResult qscore_adaptive =
      qscore(mol, *observed, resolution, &first_residues, adaptive);
  const DensityScoreResult ediam_result = ediam(mol, *observed, resolution);
  const DensityScoreResult coverage_result = coverage(mol, *observed);

  const OESystem::OEScalarGrid& g = *observed;
  std::printf("{\n  \"resolution\": %.17g,\n", resolution);
  std::printf("  \"grid\": {\"dims\": [%u, %u, %u], \"mid\": [%.9g, %.9g, %.9g], \"spacing\": %.9g,"
              " \"min\": [%.9g, %.9g, %.9g], \"max\": [%.9g, %.9g, %.9g]},\n",
              g.GetXDim(), g.GetYDim(), g.GetZDim(), g.GetXMid(), g.GetYMid(), g.GetZMid(),
              g.GetSpacing(), g.GetXMin(), g.GetYMin(), g.GetZMin(), g.GetXMax(), g.GetYMax(),
              g.GetZMax());
  std::printf("  \"atoms\": [\n");
  const char* sep = "";
  float xyz[3];
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    mol.GetCoords(&*atom, xyz);
    std::printf("%s    {\"idx\": %u, \"z\": %u, \"xyz\": [%.9g, %.9g, %.9g], \"radius\": %.17g,"
                " \"b\": %.9g, \"residue\": ",
                sep, atom->GetIdx(), atom->GetAtomicNum(), xyz[0], xyz[1], xyz[2],
                atom->GetRadius(), OEChem::OEAtomGetResidue(&*atom).GetBFactor());
    print_residue(Residue::FromAtom(*atom));
    std::printf(", \"bonded\": [");
    const char* bsep = "";
    for (OESystem::OEIter<OEChem::OEBondBase> bond = atom->GetBonds(); bond; ++bond) {
      std::printf("%s%u", bsep, bond->GetNbr(&*atom)->GetIdx());
      bsep = ", ";
    }
    std::printf("]}");
    sep = ",\n";
  }
  std::printf("\n  ],\n");
  print_result("rscc", rscc_result, false);
  print_result("rsr", rsr_result, false);
  print_result("qscore", qscore_result, false);
  print_result("qscore_adaptive", qscore_adaptive, false);
  print_result("ediam", ediam_result, false);
  print_result("coverage", coverage_result, true);
  std::printf("}\n");
  return 0;
}
