// The k-d tree over a molecule's atoms and its radius query.
#include "point_cloud.h"

namespace Quorvelan {

namespace {

// Collects the atom indices of the points strictly within the radius straight
// into the caller's list, so a query allocates nothing once the list has room.
class AtomsWithin {
 public:
  AtomsWithin(const PointCloud& cloud, double radius_squared, std::vector<unsigned int>& atoms)
      : cloud_(cloud), radius_squared_(radius_squared), atoms_(atoms) {}

  bool addPoint(double distance_squared, unsigned int point) {
    if (distance_squared < radius_squared_) atoms_.push_back(cloud_.atom_indices[point]);
    return true;
  }
  double worstDist() const { return radius_squared_; }
  bool full() const { return true; }

 private:
  const PointCloud& cloud_;
  double radius_squared_;
  std::vector<unsigned int>& atoms_;
};

}  // namespace

std::unique_ptr<PointCloud> build_point_cloud(const OEChem::OEMolBase& mol) {
  auto cloud = std::make_unique<PointCloud>();
  cloud->coordinates.reserve(3 * static_cast<size_t>(mol.NumAtoms()));
  cloud->atom_indices.reserve(mol.NumAtoms());
  float xyz[3];
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    mol.GetCoords(&*atom, xyz);
    for (float c : xyz) cloud->coordinates.push_back(static_cast<double>(c));
    cloud->atom_indices.push_back(atom->GetIdx());
  }
  cloud->point_count = cloud->atom_indices.size();
  // Leaf size 10, no flags; this nanoflann builds on the calling thread.
  cloud->index = std::make_unique<PointCloud::Tree>(
      3, *cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
  return cloud;
}

void find_neighbors(const PointCloud& cloud, const Point3& point, double radius,
                    std::vector<unsigned int>& atoms) {
  atoms.clear();
  if (cloud.point_count == 0) return;
  AtomsWithin result(cloud, radius * radius, atoms);
  cloud.index->findNeighbors(result, point.data(), nanoflann::SearchParams());
}

}  // namespace Quorvelan
