// Test stand-in for the cheminformatics toolkit's system layer: iterators,
// unary predicates and the single-precision scalar grid. It offers only what
// quorvelan relies on, with the same single-precision geometry relations.
#pragma once

#include <memory>   // std::unique_ptr
#include <string>   // grid titles
#include <vector>   // grid values

namespace OESystem {

// A heap iterator; callers own it and delete it when done.
template <class T>
class OEIterBase {
 public:
  virtual ~OEIterBase() = default;
  virtual bool IsValid() const = 0;
  virtual T* Target() const = 0;
  virtual void Next() = 0;
};

// Owning handle over a heap iterator; a null handle iterates nothing.
template <class T>
class OEIter {
 public:
  OEIter() = default;
  explicit OEIter(OEIterBase<T>* it) : it_(it) {}
  explicit operator bool() const { return it_ && it_->IsValid(); }
  T* operator->() const { return it_->Target(); }
  T& operator*() const { return *it_->Target(); }
  OEIter& operator++() {
    it_->Next();
    return *this;
  }

 private:
  std::unique_ptr<OEIterBase<T>> it_;
};

template <class T>
class OEUnaryPredicate {
 public:
  virtual ~OEUnaryPredicate() = default;
  virtual bool operator()(const T& arg) const = 0;
  virtual OEUnaryPredicate* CreateCopy() const = 0;
};

// Regular axis-aligned grid of floats, x fastest: index = x + xdim*(y + ydim*z).
// The outer bounds are the edges of the cells around the points.
class OEScalarGrid {
 public:
  OEScalarGrid();
  OEScalarGrid(unsigned int xdim, unsigned int ydim, unsigned int zdim, float xmid, float ymid,
               float zmid, float spacing);
#ifndef SWIG
  // Box construction: box = lower x, y, z then upper x, y, z; every value 0.
  OEScalarGrid(const double* box, double spacing, const std::string& title);
#endif
  OEScalarGrid(const OEScalarGrid& other);
  OEScalarGrid& operator=(const OEScalarGrid& other);
  virtual ~OEScalarGrid();

  unsigned int GetXDim() const { return dims_[0]; }
  unsigned int GetYDim() const { return dims_[1]; }
  unsigned int GetZDim() const { return dims_[2]; }
  unsigned int GetSize() const { return dims_[0] * dims_[1] * dims_[2]; }
  float GetSpacing() const { return spacing_; }
  float GetXMid() const { return mid_[0]; }
  float GetYMid() const { return mid_[1]; }
  float GetZMid() const { return mid_[2]; }
  float GetXMin() const { return min_[0]; }
  float GetYMin() const { return min_[1]; }
  float GetZMin() const { return min_[2]; }
  float GetXMax() const { return max_[0]; }
  float GetYMax() const { return max_[1]; }
  float GetZMax() const { return max_[2]; }
  const std::string& GetTitle() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  float GetValue(unsigned int ix, unsigned int iy, unsigned int iz) const;
  bool SetValue(unsigned int ix, unsigned int iy, unsigned int iz, float value);
#ifndef SWIG
  float* GetValues() { return values_.data(); }
  const float* GetValues() const { return values_.data(); }
#endif

 private:
  void SetGeometry(unsigned int xdim, unsigned int ydim, unsigned int zdim, float xmid, float ymid,
                   float zmid, float spacing);

  unsigned int dims_[3] = {0, 0, 0};
  float mid_[3] = {0.0f, 0.0f, 0.0f};
  float spacing_ = 1.0f;
  float min_[3] = {0.0f, 0.0f, 0.0f};
  float max_[3] = {0.0f, 0.0f, 0.0f};
  std::string title_;
  std::vector<float> values_;
};

// Trilinear interpolation at (x, y, z); `outside` where the point has no
// complete cell of eight grid points.
float OEFloatTrilinearInterpolate(const OEScalarGrid& grid, float x, float y, float z,
                                  float outside);

}  // namespace OESystem
