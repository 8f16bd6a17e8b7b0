// The atoms of a molecule in a k-d tree, for finding the atoms within a
// radius of a point (the Q-score's isolation test).
#pragma once

#include <memory>  // std::unique_ptr
#include <vector>  // std::vector

#include <nanoflann.hpp>  // nanoflann::KDTreeSingleIndexAdaptor, L2_Simple_Adaptor

#include "oechem.h"  // OEChem::OEMolBase
#include "point3.h"  // Point3

namespace Quorvelan {

struct PointCloud {
  using Tree = nanoflann::KDTreeSingleIndexAdaptor<
      nanoflann::L2_Simple_Adaptor<double, PointCloud, double, unsigned int>, PointCloud, 3,
      unsigned int>;

  std::vector<double> coordinates;  // x, y, z per atom, molecule order
  size_t point_count = 0;
  std::vector<unsigned int> atom_indices;  // toolkit atom index of each point
  std::unique_ptr<Tree> index;             // refers to this cloud: never move it

  // The tree's view of the data set; it computes its own bounding box.
  size_t kdtree_get_point_count() const { return point_count; }
  double kdtree_get_pt(size_t i, size_t d) const { return coordinates[3 * i + d]; }
  template <class BoundingBox>
  bool kdtree_get_bbox(BoundingBox&) const {
    return false;
  }
};

// Every atom of the molecule (hydrogens included), indexed.
std::unique_ptr<PointCloud> build_point_cloud(const OEChem::OEMolBase& mol);

// Replaces `atoms` with the toolkit indices of the atoms strictly within
// `radius` of the point, in the tree's order. Taking the list from the caller
// lets a loop of queries reuse one buffer.
void find_neighbors(const PointCloud& cloud, const Point3& point, double radius,
                    std::vector<unsigned int>& atoms);

}  // namespace Quorvelan
