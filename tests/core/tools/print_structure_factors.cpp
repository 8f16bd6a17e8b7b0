// Prints the structure factors that the density calculator sums for a PDB
// file, one reflection per line as "h k l re im", after a header line
// "# reflections <n> terms <terms summed>" (ModelStructureFactors::n_terms).
//
//   print_structure_factors <file.pdb> <resolution> "<operators>" [--hydrogens]
//
// The cell is the file's CRYST1 record; the operators are triplet text
// separated by ";".
#include <cstdio>     // std::printf, std::fprintf
#include <cstdlib>    // std::strtod
#include <exception>  // std::exception
#include <string>

#include "quorvelan/symop.h"      // SymOp::ParseAll
#include "quorvelan/unit_cell.h"  // UnitCell
#include "structure_factors.h"    // model_structure_factors
#include "support/pdb_reader.h"   // ReadPdb

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5 || (argc == 5 && std::string(argv[4]) != "--hydrogens")) {
    std::fprintf(stderr, "usage: %s <file.pdb> <resolution> \"<operators>\" [--hydrogens]\n", argv[0]);
    return 2;
  }
  try {
    const quorvelan_test::PdbModel pdb = quorvelan_test::ReadPdb(argv[1]);
    const Quorvelan::UnitCell cell(pdb.cell[0], pdb.cell[1], pdb.cell[2], pdb.cell[3], pdb.cell[4],
                                   pdb.cell[5]);
    const Quorvelan::ModelStructureFactors model = Quorvelan::model_structure_factors(
        *pdb.mol, cell, Quorvelan::SymOp::ParseAll(argv[3]), std::strtod(argv[2], nullptr), nullptr,
        argc == 5);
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
