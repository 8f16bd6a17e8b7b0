// Times the bulk-solvent mask of one atom in a 40 Å cube and in a triclinic
// cell of the same lengths, over exclusion radii from an atom's to far
// beyond the cell, and prints one JSON object per radius with the ratio of
// the two times.
#include <algorithm>  // std::min
#include <chrono>     // std::chrono::steady_clock
#include <cstdio>     // std::printf, std::fflush

#include "density_synthesis.h"  // build_solvent_mask, FftBox
#include "oechem.h"             // OEChem::OEGraphMol

namespace {

double best_seconds(const OEChem::OEMolBase& mol, const Quorvelan::UnitCell& cell, const Quorvelan::FftBox& box) {
  using clock = std::chrono::steady_clock;
  double best = 1e300;
  const auto first = clock::now();
  for (int i = 0; i < 3 || std::chrono::duration<double>(clock::now() - first).count() < 0.25; ++i) {
    const auto start = clock::now();
    Quorvelan::build_solvent_mask(mol, cell, {}, nullptr, box);
    best = std::min(best, std::chrono::duration<double>(clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const Quorvelan::UnitCell cube(40, 40, 40, 90, 90, 90), triclinic(40, 40, 40, 70, 80, 100);
  const Quorvelan::FftBox box{40, 40, 40};  // 1 Å spacing
  for (double reach : {3.1, 12.0, 25.0, 33.0, 170.0, 1e4}) {
    OEChem::OEGraphMol mol;
    OEChem::OEAtomBase* atom = mol.NewAtom(8);
    const float xyz[3] = {7.0f, 11.0f, 13.0f};
    mol.SetCoords(atom, xyz);
    atom->SetRadius(reach - 1.4);
    const double orthogonal_seconds = best_seconds(mol, cube, box);
    const double triclinic_seconds = best_seconds(mol, triclinic, box);
    std::printf("{\"exclusion_radius\": %g, \"box_points\": %zu, \"orthogonal_seconds\": %.6g, "
                "\"triclinic_seconds\": %.6g, \"triclinic_over_orthogonal\": %.3g}\n",
                reach, box.size(), orthogonal_seconds, triclinic_seconds, triclinic_seconds / orthogonal_seconds);
    std::fflush(stdout);
  }
  return 0;
}
