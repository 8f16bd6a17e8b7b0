// The isolation test of the Q-score's shells.
#include "shell_isolation.h"

#include "sphere_points.h"  // sphere_points

namespace Quorvelan {

const std::vector<Point3>& ShellIsolation::Keep(const std::vector<Point3>& points,
                                                const Point3& centre, double r,
                                                unsigned int num_points, unsigned int self) {
  // The atom itself lies at r from its shell, beyond 0.9 r.
  const double near = 0.9 * r;
  keep_isolated(points, near, self);
  for (unsigned int extra = 2; kept_.size() < num_points && extra < 100; extra += 2)
    keep_isolated(sphere_points(centre, r, static_cast<int>(num_points + extra)), near, self);
  return kept_;
}

void ShellIsolation::keep_isolated(const std::vector<Point3>& points, double radius,
                                   unsigned int self) {
  kept_.clear();
  for (const Point3& p : points) {
    find_neighbors(cloud_, p, radius, neighbours_);
    bool isolated = true;
    for (unsigned int atom : neighbours_) isolated = isolated && atom == self;
    if (isolated) kept_.push_back(p);
  }
}

}  // namespace Quorvelan
