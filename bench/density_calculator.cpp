// Times the density calculator on 1aki (P 2₁2₁2₁, its four operators) at
// 1.5 Å and 2.0 Å: the structure-factor sum alone and the whole Calculate,
// and prints one JSON object per resolution.
//
//   density_calculator [--threads N] [--repeat N] [--resolution D ...]
//
// bench/structure_factors.py runs this program next to gemmi's calculator
// and prints the ratio of their per-term throughput.
#include <omp.h>  // omp_set_num_threads, omp_get_max_threads

#include <algorithm>  // std::min
#include <chrono>     // std::chrono::steady_clock
#include <cstdio>     // std::printf
#include <cstdlib>    // std::atoi, std::strtod
#include <cstring>    // std::strcmp
#include <memory>     // std::unique_ptr
#include <string>
#include <vector>

#include "quorvelan/density_calculator.h"  // DensityCalculator
#include "quorvelan/symop.h"               // SymOp::ParseAll
#include "quorvelan/unit_cell.h"           // UnitCell
#include "structure_factors.h"             // model_structure_factors
#include "support/pdb_reader.h"            // ReadPdb

namespace {

const char* const kOperators = "x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2";

template <class F>
double best_seconds(int repeat, F&& run) {
  double best = 1e300;
  for (int i = 0; i < repeat; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 3;
  std::vector<double> resolutions;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--threads")) {
      omp_set_num_threads(std::atoi(argv[i + 1]));
    } else if (!std::strcmp(argv[i], "--repeat")) {
      repeat = std::atoi(argv[i + 1]);
    } else if (!std::strcmp(argv[i], "--resolution")) {
      resolutions.push_back(std::strtod(argv[i + 1], nullptr));
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (resolutions.empty()) resolutions = {1.5, 2.0};

  const std::string pdb_path = std::string(QUORVELAN_DATA_DIR) + "/structures/1aki.pdb";
  const quorvelan_test::PdbModel pdb = quorvelan_test::ReadPdb(pdb_path);
  const Quorvelan::UnitCell cell(pdb.cell[0], pdb.cell[1], pdb.cell[2], pdb.cell[3], pdb.cell[4], pdb.cell[5]);
  const std::vector<Quorvelan::SymOp> ops = Quorvelan::SymOp::ParseAll(kOperators);
  const Quorvelan::DensityCalculator calculator(cell, ops);

  for (double d : resolutions) {
    // A reference map over the cell at a third of the resolution.
    const float spacing = static_cast<float>(d / 3);
    OESystem::OEScalarGrid reference(static_cast<unsigned int>(cell.a / spacing),
                                     static_cast<unsigned int>(cell.b / spacing),
                                     static_cast<unsigned int>(cell.c / spacing), float(cell.a / 2),
                                     float(cell.b / 2), float(cell.c / 2), spacing);
    Quorvelan::ModelStructureFactors model;
    const double sum_seconds = best_seconds(repeat, [&] {
      model = Quorvelan::model_structure_factors(*pdb.mol, cell, ops, d, nullptr, false);
    });
    const double calculate_seconds = best_seconds(repeat, [&] {
      std::unique_ptr<OESystem::OEScalarGrid>(calculator.Calculate(*pdb.mol, reference, d));
    });
    std::printf(
        "{\"structure\": \"1aki\", \"pdb\": \"%s\", \"operators\": \"%s\", \"resolution\": %g, "
        "\"threads\": %d, \"reflections\": %zu, \"terms\": %zu, \"sum_seconds\": %.6g, "
        "\"calculate_seconds\": %.6g, \"sum_terms_per_second\": %.6g, "
        "\"calculate_terms_per_second\": %.6g}\n",
        pdb_path.c_str(), kOperators, d, omp_get_max_threads(), model.reflections.size(),
        model.n_terms, sum_seconds, calculate_seconds, model.n_terms / sum_seconds,
        model.n_terms / calculate_seconds);
    std::fflush(stdout);
  }
  return 0;
}
