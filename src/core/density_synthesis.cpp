// The FFT half of the density synthesis. Every transform gets its own plan
// (estimate only), executed once and destroyed; every input buffer is
// released as soon as its transform is done.
#include "density_synthesis.h"

#include <algorithm>  // std::lower_bound
#include <array>      // std::array
#include <cmath>      // std::exp, std::floor, std::fmod, std::isfinite, std::round, std::sqrt, std::trunc
#include <cstdint>    // uint32_t
#include <limits>     // std::numeric_limits
#include <new>        // std::bad_alloc
#include <utility>    // std::move

#include <fftw3.h>  // fftw_plan_dft_3d, fftw_execute, fftw_alloc_complex

#include "cell_geometry.h"      // CellGeometry, cell_geometry
#include "point3.h"            // finite_position
#include "quorvelan/errors.h"  // GridError
#include "quorvelan/grid.h"    // get_grid_params, grid_contains, interpolate_density

namespace Quorvelan {

ComplexBox::ComplexBox(size_t n) : data_(fftw_alloc_complex(n)), size_(n) {
  if (!data_ && n > 0) throw std::bad_alloc();
  for (size_t m = 0; m < n; ++m) data_[m][0] = data_[m][1] = 0.0;
}

ComplexBox::~ComplexBox() { fftw_free(data_); }

namespace {

// Unnormalised 3-D transform of `in` into a new box; sign is FFTW_FORWARD or
// FFTW_BACKWARD.
ComplexBox transform(const FftBox& box, ComplexBox& in, int sign) {
  ComplexBox out(box.size());
  fftw_plan plan = fftw_plan_dft_3d(box.nx, box.ny, box.nz, in.data(), out.data(), sign, FFTW_ESTIMATE);
  if (!plan) throw std::bad_alloc();
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return out;
}

// A real array as a complex box with zero imaginary parts.
ComplexBox complex_from_real(const std::vector<double>& values) {
  ComplexBox out(values.size());
  for (size_t m = 0; m < values.size(); ++m) out.data()[m][0] = values[m];
  return out;
}

int frequency(int i, int n) { return i <= n / 2 ? i : i - n; }

int wrap_index(int m, int n) { return ((m % n) + n) % n; }

// s² of every box point, in box order: |Mᵀ·(i′, j′, k′)|², or for a cell with
// three right angles (j′/b)² + (i′/a)² + (k′/c)² as the synthesis has always
// summed it.
std::vector<double> reciprocal_length_squared(const FftBox& box, const UnitCell& cell) {
  std::vector<double> s2(box.size());
  const CellGeometry geometry = cell_geometry(cell);
  if (!geometry.orthogonal) {
    for (int i = 0; i < box.nx; ++i)
      for (int j = 0; j < box.ny; ++j)
        for (int k = 0; k < box.nz; ++k)
          s2[box.index(i, j, k)] = geometry.reciprocal_length_squared(
              frequency(i, box.nx), frequency(j, box.ny), frequency(k, box.nz));
    return s2;
  }
  for (int i = 0; i < box.nx; ++i) {
    const double hi = frequency(i, box.nx) / cell.a;
    for (int j = 0; j < box.ny; ++j) {
      const double kj = frequency(j, box.ny) / cell.b;
      for (int k = 0; k < box.nz; ++k) {
        const double lk = frequency(k, box.nz) / cell.c;
        s2[box.index(i, j, k)] = kj * kj + hi * hi + lk * lk;
      }
    }
  }
  return s2;
}

double amplitude(const double (&f)[2]) { return std::sqrt(f[0] * f[0] + f[1] * f[1]); }

}  // namespace

FftBox fft_box(const UnitCell& cell, double spacing) {
  if (!(spacing > 0.0 && std::isfinite(spacing)))
    throw GridError("Reference grid spacing must be positive and finite");
  const double n[3] = {std::round(cell.a / spacing), std::round(cell.b / spacing),
                       std::round(cell.c / spacing)};
  for (double points : n)
    if (!(points >= 1.0))
      throw GridError("Unit cell too small for the grid spacing: the FFT box needs at least one point per axis");
  if (n[0] * n[1] * n[2] >= 2147483648.0)
    throw GridError("Unit cell too large for the grid spacing: the FFT box needs fewer than 2^31 points");
  return {static_cast<int>(n[0]), static_cast<int>(n[1]), static_cast<int>(n[2])};
}

ComplexBox place_structure_factors(const FftBox& box, const std::vector<Reflection>& reflections,
                                   const StructureFactors& f) {
  ComplexBox out(box.size());
  for (size_t r = 0; r < reflections.size(); ++r) {
    const Reflection& refl = reflections[r];
    double* value = out.data()[box.index(wrap_index(refl.h, box.nx), wrap_index(refl.k, box.ny),
                                         wrap_index(refl.l, box.nz))];
    value[0] += f.re[r];
    value[1] += f.im[r];
  }
  return out;
}

namespace {

// The box indices along one axis that can lie within `reach` Å of the
// fractional position p by minimum image: a window one point wider than the
// reach on each side, or the whole axis when the window would cover it or
// cannot be placed. Indices outside the window fail the distance test for
// certain, so skipping them changes no result.
struct IndexWindow {
  int first, count, n;
  int operator[](int m) const { return wrap_index(first + m, n); }
};

IndexWindow index_window(double p, double reach, double length, int n) {
  const double whole = std::floor(p);
  const double lo = std::floor((p - whole - reach / length) * n) - 1;
  const double hi = std::ceil((p - whole + reach / length) * n) + 1;
  if (!(std::fabs(p) < 1e9 && hi - lo + 1 < n)) return {0, n, n};
  return {static_cast<int>(lo), static_cast<int>(hi - lo) + 1, n};
}

// The exclusion radius of an atom: its radius (1.7 when not positive) plus
// the probe's 1.4 Å; NaN for a NaN radius, which excludes nothing.
double exclusion_radius(const OEChem::OEAtomBase& atom) {
  const double radius = atom.GetRadius();
  return (radius <= 0.0 ? 1.7 : radius) + 1.4;
}

// Clears every box point within `reach` Å (inclusive) of any lattice image
// of the fractional position p, in a cell of any angles. The box points
// (I/nx, J/ny, K/nz) are visited unwrapped over a window that holds the
// whole sphere: along x it spans reach·|a*| (the sphere's extent in
// fractional x), along y reach·|b*| projected likewise, and along z exactly
// the interval where |O·d|² ≤ reach² for that (I, J), so every lattice
// image whose sphere reaches the cell is found without choosing a nearest
// one. The visits grow with the sphere's volume, so the caller passes no
// reach beyond the cell's covering radius bound: a few passes over the box at
// most.
void exclude_around(const CellGeometry& g, const FftBox& box, std::array<double, 3> p, double reach,
                    std::vector<double>& solvent) {
  for (double& u : p) u -= std::floor(u);  // the same lattice images, nearer the cell
  const std::array<double, 9>& o = g.to_cartesian;
  const std::array<double, 9>& m = g.to_fractional;
  const double r2 = reach * reach;
  const double span_x = reach * std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
  const double span_y = reach * std::sqrt(m[4] * m[4] + m[5] * m[5]);
  // |O·d|² = (cx + o02·dz)² + (cy + o12·dz)² + (o22·dz)², cx and cy from dx, dy.
  const double a = o[2] * o[2] + o[5] * o[5] + o[8] * o[8];
  const long long i_lo = static_cast<long long>(std::floor((p[0] - span_x) * box.nx));
  const long long i_hi = static_cast<long long>(std::ceil((p[0] + span_x) * box.nx));
  const long long j_lo = static_cast<long long>(std::floor((p[1] - span_y) * box.ny));
  const long long j_hi = static_cast<long long>(std::ceil((p[1] + span_y) * box.ny));
  for (long long i = i_lo; i <= i_hi; ++i) {
    const double dx = double(i) / box.nx - p[0];
    const int wi = wrap_index(static_cast<int>(i % box.nx), box.nx);
    for (long long j = j_lo; j <= j_hi; ++j) {
      const double dy = double(j) / box.ny - p[1];
      const double cx = o[0] * dx + o[1] * dy, cy = o[4] * dy;
      const double b = o[2] * cx + o[5] * cy, c = cx * cx + cy * cy - r2;
      const double discriminant = b * b - a * c;
      if (!(discriminant >= 0.0)) continue;
      const double root = std::sqrt(discriminant);
      const long long k_lo = static_cast<long long>(std::floor((p[2] + (-b - root) / a) * box.nz));
      const long long k_hi = static_cast<long long>(std::ceil((p[2] + (-b + root) / a) * box.nz));
      double* row = solvent.data() + box.index(wi, wrap_index(static_cast<int>(j % box.ny), box.ny), 0);
      for (long long k = k_lo; k <= k_hi; ++k) {
        const double dz = double(k) / box.nz - p[2];
        const double x = cx + o[2] * dz, y = cy + o[5] * dz, z = o[8] * dz;
        if (x * x + y * y + z * z <= r2) row[wrap_index(static_cast<int>(k % box.nz), box.nz)] = 0.0;
      }
    }
  }
}

// Clears every box point within `reach` Å (inclusive) of the fractional
// position p in a cell with three right angles, where the nearest image
// along each axis is the nearest image. `fractions` holds i/nx, j/ny, k/nz.
void exclude_around_orthogonal(const UnitCell& cell, const FftBox& box,
                               const std::array<std::vector<double>, 3>& fractions,
                               const std::array<double, 3>& p, double reach, std::vector<double>& solvent) {
  // Minimum-image distance along one axis, in ångström.
  auto minimum_image = [](double d, double length) { return (d - std::round(d)) * length; };
  const double r2 = reach * reach;
  const IndexWindow wx = index_window(p[0], reach, cell.a, box.nx);
  const IndexWindow wy = index_window(p[1], reach, cell.b, box.ny);
  const IndexWindow wz = index_window(p[2], reach, cell.c, box.nz);
  for (int mi = 0; mi < wx.count; ++mi) {
    const int i = wx[mi];
    const double dx = minimum_image(fractions[0][i] - p[0], cell.a);
    // dx² alone already too far rules out every (j, k) of this i.
    if (dx * dx > r2) continue;
    for (int mj = 0; mj < wy.count; ++mj) {
      const int j = wy[mj];
      const double dy = minimum_image(fractions[1][j] - p[1], cell.b);
      const double dxy2 = dx * dx + dy * dy;
      if (dxy2 > r2) continue;
      double* row = solvent.data() + box.index(i, j, 0);
      for (int mk = 0; mk < wz.count; ++mk) {
        const int k = wz[mk];
        const double dz = minimum_image(fractions[2][k] - p[2], cell.c);
        if (dxy2 + dz * dz <= r2) row[k] = 0.0;
      }
    }
  }
}

}  // namespace

std::vector<double> build_solvent_mask(const OEChem::OEMolBase& mol, const UnitCell& cell,
                                       const std::vector<SymOp>& ops,
                                       const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                                       const FftBox& box) {
  std::vector<double> solvent(box.size(), 1.0);
  const std::vector<SymOp> images = ops.empty() ? std::vector<SymOp>{SymOp()} : ops;
  const CellGeometry geometry = cell_geometry(cell);
  const int n[3] = {box.nx, box.ny, box.nz};
  std::array<std::vector<double>, 3> fractions;
  for (int axis = 0; axis < 3; ++axis)
    for (int i = 0; i < n[axis]; ++i) fractions[axis].push_back(double(i) / n[axis]);

  // A reach beyond this leaves no point in solvent; the margin keeps the
  // rounding of the distances out of that verdict.
  const double reaches_everywhere = geometry.covering_radius_bound() * (1.0 + 1e-6);
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (atom->GetAtomicNum() == 1) continue;
    if (mask && !(*mask)(*atom)) continue;
    const double r_ex = exclusion_radius(*atom);
    if (std::isnan(r_ex)) continue;  // a NaN radius excludes nothing
    float xyz[3];
    mol.GetCoords(&*atom, xyz);
    // A cell with three right angles keeps its arithmetic: x/a, y/b, z/c.
    const std::array<double, 3> u = geometry.orthogonal
                                        ? std::array<double, 3>{xyz[0] / cell.a, xyz[1] / cell.b, xyz[2] / cell.c}
                                        : cell.CartesianToFractional(xyz[0], xyz[1], xyz[2]);
    for (const SymOp& op : images) {
      const std::array<double, 3> p = op.Apply(u[0], u[1], u[2]);
      // An atom without a position (a NaN or infinite coordinate) excludes
      // nothing.
      if (!finite_position(p)) continue;
      if (r_ex >= reaches_everywhere) return std::vector<double>(box.size(), 0.0);
      if (geometry.orthogonal)
        exclude_around_orthogonal(cell, box, fractions, p, r_ex, solvent);
      else
        exclude_around(geometry, box, p, r_ex, solvent);
    }
  }
  return solvent;
}

void add_bulk_solvent(const FftBox& box, const UnitCell& cell, const std::vector<double>& solvent,
                      double k_sol, double b_sol, ComplexBox& f) {
  ComplexBox f_mask = [&] {
    ComplexBox in = complex_from_real(solvent);
    return transform(box, in, FFTW_FORWARD);
  }();
  const std::vector<double> s2 = reciprocal_length_squared(box, cell);
  // The mask's structure factors are its transform times the volume of a box
  // cell, so that the solvent level is k_sol e/Å³ whatever the spacing.
  const double voxel = cell_geometry(cell).volume / double(box.size());
  for (size_t m = 0; m < box.size(); ++m) {
    const double scale = k_sol * std::exp(s2[m] * (-b_sol) * 0.25) * voxel;
    f.data()[m][0] += scale * f_mask.data()[m][0];
    f.data()[m][1] += scale * f_mask.data()[m][1];
  }
}

std::vector<double> synthesize_density(const FftBox& box, const UnitCell& cell, ComplexBox f) {
  const ComplexBox map = [&] {
    ComplexBox in = std::move(f);
    return transform(box, in, FFTW_BACKWARD);
  }();
  const double n = double(box.size());
  const double volume = cell_geometry(cell).volume;
  std::vector<double> density(box.size());
  for (size_t m = 0; m < box.size(); ++m) density[m] = (n / volume) * map.data()[m][0] / n;
  return density;
}

std::vector<double> shell_edges(double resolution, unsigned int n_shells) {
  std::vector<double> edges(size_t(n_shells) + 1);
  for (size_t t = 0; t <= n_shells; ++t) edges[t] = double(t) * (1.0 / (resolution * resolution)) / n_shells;
  return edges;
}

long long shell_of(const std::vector<double>& edges, double s2) {
  const size_t upper = size_t(std::lower_bound(edges.begin(), edges.end(), s2) - edges.begin());
  return upper >= 1 && upper < edges.size() ? static_cast<long long>(upper) - 1 : -1;
}

std::vector<double> scale_in_shells(const FftBox& box, const UnitCell& cell,
                                    const std::vector<double>& density,
                                    const OESystem::OEScalarGrid& reference, double resolution,
                                    unsigned int n_shells) {
  ComplexBox fc = [&] {
    ComplexBox in = complex_from_real(density);
    return transform(box, in, FFTW_FORWARD);
  }();
  const ComplexBox fo = [&] {
    ComplexBox in(box.size());
    const double x_lo = reference.GetXMin(), y_lo = reference.GetYMin(), z_lo = reference.GetZMin();
    const CellGeometry geometry = cell_geometry(cell);
    for (int i = 0; i < box.nx; ++i)
      for (int j = 0; j < box.ny; ++j)
        for (int k = 0; k < box.nz; ++k) {
          const double fi = double(i) / box.nx, fj = double(j) / box.ny, fk = double(k) / box.nz;
          double value;
          if (geometry.orthogonal) {
            value = interpolate_density(reference, fi * cell.a + x_lo, fj * cell.b + y_lo, fk * cell.c + z_lo, 0.0);
          } else {
            const std::array<double, 3> p = geometry.cartesian(fi, fj, fk);
            value = interpolate_density(reference, p[0] + x_lo, p[1] + y_lo, p[2] + z_lo, 0.0);
          }
          in.data()[box.index(i, j, k)][0] = value;
        }
    return transform(box, in, FFTW_FORWARD);
  }();

  // One pass finds each point's shell; the sums of a shell still run in box
  // order, as a pass per shell would add them.
  const std::vector<double> edges = shell_edges(resolution, n_shells);
  const std::vector<double> s2 = reciprocal_length_squared(box, cell);
  // n_shells < 2^32 - 1, so no shell index reaches kNoShell.
  constexpr uint32_t kNoShell = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> shell(box.size());
  for (size_t m = 0; m < box.size(); ++m) {
    const long long t = shell_of(edges, s2[m]);
    shell[m] = t < 0 ? kNoShell : uint32_t(t);
  }
  std::vector<double> num(n_shells, 0.0), den(n_shells, 0.0);
  for (size_t m = 0; m < box.size(); ++m) {
    if (shell[m] == kNoShell) continue;
    const double a_fc = amplitude(fc.data()[m]);
    num[shell[m]] += amplitude(fo.data()[m]) * a_fc;
    den[shell[m]] += a_fc * a_fc;
  }
  for (size_t m = 0; m < box.size(); ++m) {
    if (shell[m] == kNoShell || !(den[shell[m]] > 0.0)) continue;
    const double k = num[shell[m]] / den[shell[m]];
    fc.data()[m][0] *= k;
    fc.data()[m][1] *= k;
  }

  const ComplexBox map = transform(box, fc, FFTW_BACKWARD);
  const double n = double(box.size());
  std::vector<double> scaled(box.size());
  for (size_t m = 0; m < box.size(); ++m) scaled[m] = map.data()[m][0] / n;
  return scaled;
}

void sample_periodic_density(const FftBox& box, const UnitCell& cell,
                             const std::vector<double>& density, OESystem::OEScalarGrid& grid) {
  const GridParams params = get_grid_params(grid);
  const CellGeometry geometry = cell_geometry(cell);
  // Box cell and weights of one fractional coordinate along an axis of n
  // box points.
  struct Axis {
    int i0, i1;
    double w;
    bool finite;
  };
  auto locate = [](double fraction, int n) {
    double f = std::fmod(fraction, 1.0);
    if (f < 0) f += 1.0;
    const double g = n * f;
    if (!std::isfinite(g)) return Axis{0, 0, 0.0, false};
    const double whole = std::trunc(g);
    const int i0 = wrap_index(static_cast<int>(whole), n);
    return Axis{i0, (i0 + 1) % n, g - whole, true};
  };
  auto value_at = [&](const Axis& x, const Axis& y, const Axis& z) {
    if (!(x.finite && y.finite && z.finite)) return std::numeric_limits<float>::quiet_NaN();
    auto rho = [&](int i, int j, int k) { return density[box.index(i, j, k)]; };
    const double ux = 1.0 - x.w, uy = 1.0 - y.w, uz = 1.0 - z.w;
    const double v = ux * uy * uz * rho(x.i0, y.i0, z.i0) + x.w * uy * uz * rho(x.i1, y.i0, z.i0) +
                     ux * y.w * uz * rho(x.i0, y.i1, z.i0) + ux * uy * z.w * rho(x.i0, y.i0, z.i1) +
                     x.w * y.w * uz * rho(x.i1, y.i1, z.i0) + x.w * uy * z.w * rho(x.i1, y.i0, z.i1) +
                     ux * y.w * z.w * rho(x.i0, y.i1, z.i1) + x.w * y.w * z.w * rho(x.i1, y.i1, z.i1);
    return static_cast<float>(v);
  };
  float* values = grid.GetValues();
  if (!geometry.orthogonal) {
    // Each point to fractional coordinates with the full matrix (upper
    // triangular: x's fraction depends on all three coordinates).
    const std::array<double, 9>& m = geometry.to_fractional;
    for (unsigned int iz = 0; iz < params.z_dim; ++iz) {
      const double z = iz * params.spacing + params.z_origin;
      const Axis az = locate(m[8] * z, box.nz);
      for (unsigned int iy = 0; iy < params.y_dim; ++iy) {
        const double y = iy * params.spacing + params.y_origin;
        const Axis ay = locate(m[4] * y + m[5] * z, box.ny);
        const double yz = m[1] * y + m[2] * z;
        float* row = values + size_t(params.x_dim) * (iy + size_t(params.y_dim) * iz);
        for (unsigned int ix = 0; ix < params.x_dim; ++ix)
          row[ix] = value_at(locate(m[0] * (ix * params.spacing + params.x_origin) + yz, box.nx), ay, az);
      }
    }
    return;
  }
  // A cell with three right angles: the density is periodic with periods
  // a, b, c along the Cartesian axes.
  std::vector<Axis> x_axis(params.x_dim);
  for (unsigned int ix = 0; ix < params.x_dim; ++ix)
    x_axis[ix] = locate((ix * params.spacing + params.x_origin) / cell.a, box.nx);
  for (unsigned int iz = 0; iz < params.z_dim; ++iz) {
    const Axis z = locate((iz * params.spacing + params.z_origin) / cell.c, box.nz);
    for (unsigned int iy = 0; iy < params.y_dim; ++iy) {
      const Axis y = locate((iy * params.spacing + params.y_origin) / cell.b, box.ny);
      float* row = values + size_t(params.x_dim) * (iy + size_t(params.y_dim) * iz);
      for (unsigned int ix = 0; ix < params.x_dim; ++ix) row[ix] = value_at(x_axis[ix], y, z);
    }
  }
}

void scale_to_reference(const OEChem::OEMolBase& mol,
                        const OESystem::OEUnaryPredicate<OEChem::OEAtomBase>* mask,
                        const OESystem::OEScalarGrid& reference, OESystem::OEScalarGrid& calculated) {
  double num = 0.0, den = 0.0;
  for (OESystem::OEIter<OEChem::OEAtomBase> atom = mol.GetAtoms(); atom; ++atom) {
    if (atom->GetAtomicNum() == 1) continue;
    if (mask && !(*mask)(*atom)) continue;
    float xyz[3];
    mol.GetCoords(&*atom, xyz);
    if (!grid_contains(reference, xyz[0], xyz[1], xyz[2])) continue;
    const double o = OESystem::OEFloatTrilinearInterpolate(reference, xyz[0], xyz[1], xyz[2], 0.0f);
    const double c = OESystem::OEFloatTrilinearInterpolate(calculated, xyz[0], xyz[1], xyz[2], 0.0f);
    num += o * c;
    den += c * c;
  }
  // A factor of zero or below would wipe out or invert the map: a reference
  // that is blank or of the other sign at the atoms says nothing of scale.
  if (!(den > 0.0 && num > 0.0)) return;
  const double k = num / den;
  float* values = calculated.GetValues();
  for (size_t m = 0, n = calculated.GetSize(); m < n; ++m) values[m] = static_cast<float>(values[m] * k);
}

}  // namespace Quorvelan
