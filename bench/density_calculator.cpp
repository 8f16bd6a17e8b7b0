// Times the density calculator on one crystal: the structure-factor sum
// alone and the whole Calculate, at each resolution given, and prints one
// JSON object per resolution with the reflection, atom and term counts.
//
//   density_calculator [--model PDB] [--cell a,b,c,alpha,beta,gamma]
//                      [--operators "x,y,z; ..."] [--resolution D ...]
//                      [--threads N] [--repeat N]
//
// The model's own CRYST1 cell is used unless --cell replaces it (the atoms
// keep their Cartesian positions); without --model, 1aki in P 2₁2₁2₁.
// bench/structure_factors.py runs this program case by case next to gemmi's
// calculator and prints the ratio of their per-term times.
#include <omp.h>  // omp_set_num_threads, omp_get_max_threads

#include <algorithm>  // std::max, std::min
#include <chrono>     // std::chrono::steady_clock
#include <cstdio>     // std::printf, std::sscanf
#include <cstdlib>    // std::atoi, std::strtod
#include <memory>     // std::unique_ptr
#include <string>
#include <vector>

#include "quorvelan/density_calculator.h"  // DensityCalculator
#include "quorvelan/symop.h"               // SymOp::ParseAll
#include "quorvelan/unit_cell.h"           // UnitCell
#include "structure_factors.h"             // model_structure_factors, select_model_atoms
#include "support/pdb_reader.h"            // ReadPdb

namespace {

// The best of at least `repeat` runs, repeated for at least a quarter of a
// second so that the smallest cases are not timed on one short run.
template <class F>
double best_seconds(int repeat, F&& run) {
  using clock = std::chrono::steady_clock;
  const auto first = clock::now();
  double best = 1e300;
  for (int i = 0; i < repeat || std::chrono::duration<double>(clock::now() - first).count() < 0.25; ++i) {
    const auto start = clock::now();
    run();
    best = std::min(best, std::chrono::duration<double>(clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string model_path = std::string(QUORVELAN_DATA_DIR) + "/structures/1aki.pdb";
  std::string operators = "x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2";
  std::string cell_text;
  int repeat = 3;
  std::vector<double> resolutions;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--model") {
      model_path = argv[i + 1];
    } else if (option == "--cell") {
      cell_text = argv[i + 1];
    } else if (option == "--operators") {
      operators = argv[i + 1];
    } else if (option == "--threads") {
      omp_set_num_threads(std::atoi(argv[i + 1]));
    } else if (option == "--repeat") {
      repeat = std::atoi(argv[i + 1]);
    } else if (option == "--resolution") {
      resolutions.push_back(std::strtod(argv[i + 1], nullptr));
    } else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (resolutions.empty()) resolutions = {1.5, 2.0};

  const quorvelan_test::PdbModel pdb = quorvelan_test::ReadPdb(model_path);
  double p[6];
  std::copy_n(pdb.cell, 6, p);
  if (!cell_text.empty() &&
      std::sscanf(cell_text.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf", &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]) != 6) {
    std::fprintf(stderr, "--cell wants a,b,c,alpha,beta,gamma\n");
    return 2;
  }
  const Quorvelan::UnitCell cell(p[0], p[1], p[2], p[3], p[4], p[5]);
  const std::vector<Quorvelan::SymOp> ops = Quorvelan::SymOp::ParseAll(operators);
  const Quorvelan::DensityCalculator calculator(cell, ops);
  const size_t atoms = Quorvelan::select_model_atoms(*pdb.mol, cell, nullptr, false).atoms.size();
  const size_t images = std::max<size_t>(1, ops.size());

  for (double d : resolutions) {
    // A reference map of the cell's edge lengths at a third of the resolution.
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
        "{\"model\": \"%s\", \"cell\": [%g, %g, %g, %g, %g, %g], \"operators\": %zu, "
        "\"resolution\": %g, \"threads\": %d, \"reflections\": %zu, \"atoms\": %zu, "
        "\"nominal_terms\": %zu, \"summed_terms\": %zu, \"sum_seconds\": %.6g, "
        "\"calculate_seconds\": %.6g}\n",
        model_path.c_str(), cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma, images, d,
        omp_get_max_threads(), model.reflections.size(), atoms, model.reflections.size() * atoms * images,
        model.n_terms, sum_seconds, calculate_seconds);
    std::fflush(stdout);
  }
  return 0;
}
