// Speed of the five fit scores on lysozyme (1aki): a calculated map at 2 Å on
// a 0.5 Å grid over the model, with noise added as the observed map. Prints
// atoms scored per second for each score.
#include <chrono>      // std::chrono::steady_clock
#include <cstdio>      // std::printf
#include <functional>  // std::function
#include <memory>      // std::unique_ptr
#include <string>      // std::string

#include "quorvelan/density_calculator.h"  // DensityCalculator
#include "quorvelan/map_ops.h"             // combine_maps
#include "quorvelan/scores.h"              // rscc, rsr, qscore, ediam, coverage
#include "support/pdb_reader.h"            // ReadPdb
#include "support/synthetic_map.h"         // model_box_grid, add_noise

namespace {

// Repeats `run` for at least half a second; returns runs per second.
double runs_per_second(const std::function<void()>& run) {
  using clock = std::chrono::steady_clock;
  run();  // warm up
  int runs = 0;
  const auto start = clock::now();
  double seconds = 0.0;
  do {
    run();
    ++runs;
    seconds = std::chrono::duration<double>(clock::now() - start).count();
  } while (seconds < 0.5);
  return runs / seconds;
}

}  // namespace

int main() {
  const std::string pdb = std::string(QUORVELAN_DATA_DIR) + "/structures/1aki.pdb";
  quorvelan_test::PdbModel model = quorvelan_test::ReadPdb(pdb);
  OEChem::OEMolBase& mol = *model.mol;
  const double resolution = 2.0;

  const double padding[3] = {3.0, 3.0, 3.0};
  auto frame = quorvelan_test::model_box_grid(mol, 0.5, padding, padding);
  const Quorvelan::UnitCell cell(model.cell[0], model.cell[1], model.cell[2], model.cell[3],
                                 model.cell[4], model.cell[5]);
  const Quorvelan::DensityCalculator calculator(cell, {Quorvelan::SymOp()});
  std::unique_ptr<OESystem::OEScalarGrid> calc(calculator.Calculate(mol, *frame, resolution));
  auto noise = std::make_unique<OESystem::OEScalarGrid>(*calc);
  Quorvelan::scale_map(*noise, 0.0);
  quorvelan_test::add_noise(*noise, 0.1, 7);
  std::unique_ptr<OESystem::OEScalarGrid> observed(
      Quorvelan::combine_maps(*calc, *noise, Quorvelan::MapOp::ADD));

  const double atoms = static_cast<double>(mol.NumAtoms());
  std::printf("1aki: %u atoms, map %u x %u x %u at %.2f A, resolution %.1f A\n", mol.NumAtoms(),
              observed->GetXDim(), observed->GetYDim(), observed->GetZDim(),
              observed->GetSpacing(), resolution);
  const struct {
    const char* name;
    std::function<void()> run;
  } scores[] = {
      {"rscc", [&] { Quorvelan::rscc(mol, *observed, resolution, nullptr, calc.get()); }},
      {"rsr", [&] { Quorvelan::rsr(mol, *observed, resolution, nullptr, calc.get()); }},
      {"qscore", [&] { Quorvelan::qscore(mol, *observed, resolution); }},
      {"ediam", [&] { Quorvelan::ediam(mol, *observed, resolution); }},
      {"coverage", [&] { Quorvelan::coverage(mol, *observed); }},
  };
  for (const auto& score : scores)
    std::printf("%-9s %12.0f atoms/s\n", score.name, atoms * runs_per_second(score.run));
  return 0;
}
