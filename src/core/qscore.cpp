// Q-score: the correlation between the map around each atom and a reference
// Gaussian, sampled at the centre and on shells of points that lie away from
// other atoms.
#include <cmath>     // std::isinf, std::isnan
#include <memory>    // std::unique_ptr
#include <optional>  // std::optional
#include <vector>    // std::vector

#include "point_cloud.h"       // build_point_cloud
#include "qscore_reference.h"  // qscore_reference_scale, reference_value
#include "quorvelan/errors.h"  // GridError
#include "quorvelan/grid.h"    // interpolate_density
#include "quorvelan/scores.h"
#include "score_front.h"      // check_resolution, select_scored_atoms, score_by_atom_mean
#include "shell_isolation.h"  // ShellIsolation
#include "sphere_points.h"    // sphere_points
#include "statistics.h"       // pearson_correlation

namespace Quorvelan {

namespace {

// More shells than this per atom means a step too small for its outer radius;
// it also keeps the accumulated radius from stalling below the limit.
constexpr double kMaxShells = 1e6;

// Throws unless the shells r = t, 2t, ... below outer + 0.01 come to an end in
// reasonable number. A NaN step or radius gives no shell and passes.
void check_shells_end(double outer, double step, const char* message) {
  const double limit = outer + 0.01;
  if (!(step < limit)) return;  // not a single shell
  if (step > 0.0 && !std::isinf(limit) && limit / step <= kMaxShells) return;
  throw GridError(message);
}

// One shell about the origin, computed once per call for FIXED sampling.
struct Shell {
  double radius;
  double reference;
  std::vector<Point3> directions;
};

struct Sample {
  Point3 point;
  double reference;
};

class QScorer {
 public:
  QScorer(const OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid, double resolution,
          const QScoreOptions& options)
      : mol_(mol), grid_(grid), resolution_(resolution), options_(options),
        spacing_(static_cast<double>(grid.GetSpacing())),
        adaptive_(options.GetRadialSampling() == RadialSampling::ADAPTIVE),
        num_points_(options.GetNumPoints()) {
    if (options.GetNormalizeMap()) scale_ = qscore_reference_scale(grid);
    if (options.GetIsolatePoints()) {
      cloud_ = build_point_cloud(mol);
      isolation_.emplace(*cloud_);
    }
    if (!adaptive_) cache_fixed_shells();
  }

  // Every atom that reaches the shell loop needs shells that end.
  void check_adaptive_shells(const AtomGroups& groups) const {
    if (!adaptive_) return;
    for (const auto& [residue, atoms] : groups) {
      for (const OEChem::OEAtomBase* atom : atoms) {
        if (!read_atom_site(mol_, *atom, grid_).inside) continue;
        const double radius = atom->GetRadius();
        if (std::isinf(radius))
          throw GridError("Atom radius must be finite for ADAPTIVE radial sampling");
        check_shells_end(2.0 * radius, adaptive_step(), "Too many Q-score shells per atom");
      }
    }
  }

  double Score(const OEChem::OEAtomBase& atom, const AtomSite& site) {
    const Point3 centre = {site.x, site.y, site.z};
    samples_.clear();
    const double peak = options_.GetNormalizeMap() ? scale_.amplitude + scale_.offset : 1.0;
    for (unsigned int i = 0; i < num_points_; ++i) samples_.push_back({centre, peak});

    if (adaptive_) {
      const double outer = 2.0 * atom.GetRadius();
      const double step = adaptive_step();
      for (double r = step; r < outer + 0.01; r += step)
        add_shell(atom, centre, r, spiral(centre, r), reference(r));
    } else {
      // The fixed shells' radii are the same for every atom.
      for (const Shell& shell : fixed_shells_) {
        shell_points_.clear();
        for (const Point3& d : shell.directions)
          shell_points_.push_back({d[0] + centre[0], d[1] + centre[1], d[2] + centre[2]});
        add_shell(atom, centre, shell.radius, shell_points_, shell.reference);
      }
    }

    map_values_.clear();
    reference_values_.clear();
    for (const Sample& s : samples_) {
      const double v = interpolate_density(grid_, s.point[0], s.point[1], s.point[2], kMissing);
      if (std::isnan(v)) continue;
      map_values_.push_back(v);
      reference_values_.push_back(s.reference);
    }
    if (map_values_.size() < 3) return kMissing;
    return pearson_correlation(map_values_, reference_values_);
  }

 private:
  double adaptive_step() const {
    const double step = resolution_ / 7.0;
    return step < spacing_ ? step : spacing_;
  }

  std::vector<Point3> spiral(const Point3& centre, double r) const {
    return sphere_points(centre, r, static_cast<int>(num_points_));
  }

  double reference(double r) const {
    return reference_value(r, options_.GetSigma(), scale_.amplitude, scale_.offset,
                           options_.GetNormalizeMap());
  }

  void cache_fixed_shells() {
    const double step = options_.GetRadialStep();
    const double outer = options_.GetMaxRadius();
    if (step <= 0.0 || std::isinf(outer))
      throw GridError("RadialStep must be positive and MaxRadius finite for FIXED radial sampling");
    check_shells_end(outer, step, "Too many Q-score shells per atom");
    for (double r = step; r < outer + 0.01; r += step)
      fixed_shells_.push_back({r, reference(r), spiral({0.0, 0.0, 0.0}, r)});
  }

  // Appends the shell's points, less those near other atoms, as samples.
  void add_shell(const OEChem::OEAtomBase& atom, const Point3& centre, double r,
                 const std::vector<Point3>& points, double reference) {
    const std::vector<Point3>& kept =
        isolation_ ? isolation_->Keep(points, centre, r, num_points_, atom.GetIdx()) : points;
    for (const Point3& p : kept) samples_.push_back({p, reference});
  }

  const OEChem::OEMolBase& mol_;
  const OESystem::OEScalarGrid& grid_;
  double resolution_;
  const QScoreOptions& options_;
  double spacing_;
  bool adaptive_;
  unsigned int num_points_;
  ReferenceScale scale_;
  std::unique_ptr<PointCloud> cloud_;
  std::optional<ShellIsolation> isolation_;
  std::vector<Shell> fixed_shells_;
  // Scratch lists reused from atom to atom.
  std::vector<Sample> samples_;
  std::vector<Point3> shell_points_;
  std::vector<double> map_values_;
  std::vector<double> reference_values_;
};

}  // namespace

DensityScoreResult qscore(OEChem::OEMolBase& mol, const OESystem::OEScalarGrid& grid,
                          double resolution, const AtomMask* mask,
                          const QScoreOptions& options) {
  check_resolution(resolution);
  const AtomGroups groups = select_scored_atoms(mol, mask);
  QScorer scorer(mol, grid, resolution, options);
  scorer.check_adaptive_shells(groups);
  return score_by_atom_mean(mol, groups, grid,
                            [&scorer](const OEChem::OEAtomBase& atom, const AtomSite& site) {
                              return scorer.Score(atom, site);
                            });
}

}  // namespace Quorvelan
