// Prints the structure factors that the density calculator sums for a PDB
// file, one reflection per line as "h k l re im", after a header line
// "# reflections <n> terms <terms summed>" (ModelStructureFactors::n_terms).
//
//   print_structure_factors <file.pdb> <resolution> "<operators>" [--hydrogens]
//                           [--cell a,b,c,alpha,beta,gamma]
//
// The cell is the file's CRYST1 record unless --cell places the model in
// another one; the operators are triplet text separated by ";".
#include <algorithm>  // std::copy
#include <cstdio>     // std::printf, std::fprintf
#include <cstdlib>    // std::strtod
#include <exception>  // std::exception
#include <string>

#include "quorvelan/symop.h"      // SymOp::ParseAll
#include "quorvelan/unit_cell.h"  // UnitCell
#include "structure_factors.h"    // model_structure_factors
#include "support/pdb_reader.h"   // ReadPdb

namespace {

// Reads "a,b,c,alpha,beta,gamma" into `cell`; false unless it is exactly six numbers.
bool parse_cell(const char* text, double cell[6]) {
  const char* p = text;
  for (int i = 0; i < 6; ++i) {
    char* end = nullptr;
    cell[i] = std::strtod(p, &end);
    if (end == p || *end != (i < 5 ? ',' : '\0')) return false;
    p = end + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool hydrogens = false;
  bool own_cell = false;
  double cell[6];
  bool usable = argc >= 4;
  for (int i = 4; usable && i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--hydrogens" && !hydrogens) {
      hydrogens = true;
    } else if (option == "--cell" && !own_cell && i + 1 < argc && parse_cell(argv[i + 1], cell)) {
      own_cell = true;
      ++i;
    } else {
      usable = false;
    }
  }
  if (!usable) {
    std::fprintf(stderr,
                 "usage: %s <file.pdb> <resolution> \"<operators>\" [--hydrogens] "
                 "[--cell a,b,c,alpha,beta,gamma]\n",
                 argv[0]);
    return 2;
  }
  try {
    const quorvelan_test::PdbModel pdb = quorvelan_test::ReadPdb(argv[1]);
    if (!own_cell) std::copy(pdb.cell, pdb.cell + 6, cell);
    const Quorvelan::UnitCell unit_cell(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]);
    const Quorvelan::ModelStructureFactors model = Quorvelan::model_structure_factors(
        *pdb.mol, unit_cell, Quorvelan::SymOp::ParseAll(argv[3]), std::strtod(argv[2], nullptr), nullptr,
        hydrogens);
    std::printf("# reflections %zu terms %zu\n", model.reflections.size(), model.n_terms);
    for (size_t r = 0; r < model.reflections.size(); ++r) {
      const Quorvelan::Reflection& p = model.reflections[r];
      std::printf("%d %d %d %.17g %.17g\n", p.h, p.k, p.l, model.f.re[r], model.f.im[r]);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
