// The Q-score's isolation test: of a shell of points about one atom, keep
// those that no other atom lies near, resampling the shell more densely when
// too few survive.
#pragma once

#include <vector>  // std::vector

#include "point3.h"       // Point3
#include "point_cloud.h"  // PointCloud

namespace Quorvelan {

class ShellIsolation {
 public:
  explicit ShellIsolation(const PointCloud& cloud) : cloud_(cloud) {}

  // The points of `points` (a shell of radius r about `centre`, around the
  // atom of toolkit index `self`) with no other atom strictly within 0.9 r.
  // When fewer than num_points survive, spirals of num_points + 2, + 4, ...
  // + 98 points replace the shell until one keeps num_points; failing that,
  // the last one's survivors are kept. The list lives until the next call.
  const std::vector<Point3>& Keep(const std::vector<Point3>& points, const Point3& centre,
                                  double r, unsigned int num_points, unsigned int self);

 private:
  void keep_isolated(const std::vector<Point3>& points, double radius, unsigned int self);

  const PointCloud& cloud_;
  std::vector<Point3> kept_;
  std::vector<unsigned int> neighbours_;  // reused by every query
};

}  // namespace Quorvelan
