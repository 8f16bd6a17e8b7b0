// Option records of the fit scores and the enumerations they use. Every
// setter stores its value unchecked; each score decides what it can use.
#pragma once

namespace Quorvelan {

// How rscc and rsr choose the radius around an atom.
enum class AtomRadius : int { FIXED = 0, SCALED = 1, BINNED = 2, ADAPTIVE = 3 };

// How qscore chooses its shells: fixed steps up to a fixed radius, or steps
// from the resolution and the grid spacing up to twice the atom's radius.
enum class RadialSampling : int { FIXED = 0, ADAPTIVE = 1 };

// The radius options shared by rscc and rsr, which differ only in the
// default method.
template <AtomRadius DefaultMethod>
class AtomRadiusOptions {
 public:
  AtomRadius GetAtomRadiusMethod() const { return method_; }
  void SetAtomRadiusMethod(AtomRadius method) { method_ = method; }
  double GetFixedAtomRadius() const { return fixed_radius_; }
  void SetFixedAtomRadius(double radius) { fixed_radius_ = radius; }
  double GetAtomRadiusScaling() const { return scaling_; }
  void SetAtomRadiusScaling(double scaling) { scaling_ = scaling; }

 private:
  AtomRadius method_ = DefaultMethod;
  double fixed_radius_ = 1.5;
  double scaling_ = 1.0;
};

class RsccOptions : public AtomRadiusOptions<AtomRadius::BINNED> {};
class RsrOptions : public AtomRadiusOptions<AtomRadius::ADAPTIVE> {};

class QScoreOptions {
 public:
  double GetSigma() const { return sigma_; }
  void SetSigma(double sigma) { sigma_ = sigma; }
  double GetRadialStep() const { return radial_step_; }
  void SetRadialStep(double step) { radial_step_ = step; }
  double GetMaxRadius() const { return max_radius_; }
  void SetMaxRadius(double radius) { max_radius_ = radius; }
  unsigned int GetNumPoints() const { return num_points_; }
  void SetNumPoints(unsigned int n) { num_points_ = n; }
  bool GetNormalizeMap() const { return normalize_map_; }
  void SetNormalizeMap(bool normalize) { normalize_map_ = normalize; }
  bool GetIsolatePoints() const { return isolate_points_; }
  void SetIsolatePoints(bool isolate) { isolate_points_ = isolate; }
  RadialSampling GetRadialSampling() const { return radial_sampling_; }
  void SetRadialSampling(RadialSampling sampling) { radial_sampling_ = sampling; }

 private:
  double sigma_ = 0.6;         // width of the reference Gaussian
  double radial_step_ = 0.5;   // shell spacing with FIXED sampling
  double max_radius_ = 2.0;    // outermost shell with FIXED sampling
  unsigned int num_points_ = 8;  // points per shell and centre samples
  bool normalize_map_ = true;  // scale the reference to the map's range
  bool isolate_points_ = true;  // drop shell points near other atoms
  RadialSampling radial_sampling_ = RadialSampling::FIXED;
};

class CoverageOptions {
 public:
  double GetSigma() const { return sigma_; }
  void SetSigma(double sigma) { sigma_ = sigma; }

 private:
  double sigma_ = 1.0;  // contour level in standard deviations above the mean
};

}  // namespace Quorvelan
