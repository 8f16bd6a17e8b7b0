"""Independent check of the five fit scores on a real structure.

The test-support program ``score_dump`` (tests/core/tools) scores
data/structures/1aki.pdb against a synthetic map and prints every atom,
residue and overall value with the map and model it used. This file
recomputes each value from the scores' definitions with numpy, reading the
grid in single precision exactly as the toolkit does, and requires agreement
to 1e-9 (NaN where NaN).

The program is found through QUORVELAN_SCORE_DUMP, else in build/cpp, which
``./run test`` builds before pytest runs.
"""

import json
import math
import os
import subprocess
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
f32 = np.float32
TOLERANCE = 1e-9

# Per-element radii that the scores assign when the model has none.
ELEMENT_RADIUS = {1: 1.2, 6: 1.7, 7: 1.55, 8: 1.52, 16: 1.8}


def score_dump_program():
    path = Path(os.environ.get("QUORVELAN_SCORE_DUMP") or ROOT / "build/cpp/tests/core/score_dump")
    if not path.is_file():
        pytest.skip(f"score_dump not built ({path}); ./run test builds it")
    return path


class Grid:
    """A map read as the toolkit reads it: single-precision geometry, the
    half-open inside test and trilinear interpolation over complete cells."""

    def __init__(self, geometry, values):
        self.dims = [int(d) for d in geometry["dims"]]
        self.mid = [f32(v) for v in geometry["mid"]]
        self.spacing = f32(geometry["spacing"])
        self.lower = [f32(v) for v in geometry["min"]]
        self.upper = [f32(v) for v in geometry["max"]]
        assert values.size == self.dims[0] * self.dims[1] * self.dims[2]
        self.values = values.astype(np.float64)
        # First grid point per axis, computed in single precision.
        self.origin = [float(-(f32(d - 1) * f32(0.5)) * self.spacing + m)
                       for d, m in zip(self.dims, self.mid)]

    def value(self, ix, iy, iz):
        return self.values[ix + self.dims[0] * (iy + self.dims[1] * iz)]

    def contains(self, p):
        return all(lo <= c < hi for c, lo, hi in zip(p, self.lower, self.upper))

    def trilinear(self, p, outside):
        inv = 1.0 / float(self.spacing)
        cell, frac = [], []
        for c, m, d in zip(p, self.mid, self.dims):
            g = float(f32(c - m)) * inv + (d - 1.0) * 0.5
            if math.isnan(g) or g < 0.0:
                return outside
            i = math.trunc(g)
            if i + 1 >= d:
                return outside
            cell.append(i)
            frac.append(g - i)
        i, j, k = cell
        fx, fy, fz = frac
        v = self.value

        def lerp(a, b, f):
            return a + (b - a) * f

        c00 = lerp(v(i, j, k), v(i + 1, j, k), fx)
        c10 = lerp(v(i, j + 1, k), v(i + 1, j + 1, k), fx)
        c01 = lerp(v(i, j, k + 1), v(i + 1, j, k + 1), fx)
        c11 = lerp(v(i, j + 1, k + 1), v(i + 1, j + 1, k + 1), fx)
        return float(f32(lerp(lerp(c00, c10, fy), lerp(c01, c11, fy), fz)))

    def interpolate(self, x, y, z, default):
        p = [f32(x), f32(y), f32(z)]
        if not self.contains(p):
            return default
        return self.trilinear(p, float(f32(default)))

    def points_within(self, x, y, z, radius):
        """Flat indices of the grid points within radius, x outermost."""
        s = float(self.spacing)
        axes = []
        for c, o, d in zip((x, y, z), self.origin, self.dims):
            lo = max(math.floor((c - radius - o) / s), 0)
            hi = min(math.ceil((c + radius - o) / s), d - 1)
            axes.append(np.arange(lo, hi + 1))
        ix, iy, iz = np.meshgrid(*axes, indexing="ij")
        dx = ix * s + self.origin[0] - x
        dy = iy * s + self.origin[1] - y
        dz = iz * s + self.origin[2] - z
        inside = (dx * dx + dy * dy + dz * dz <= radius * radius).ravel()
        flat = (ix + self.dims[0] * (iy + self.dims[1] * iz)).ravel()
        return flat[inside]


def pearson(x, y):
    x, y = np.asarray(x, float), np.asarray(y, float)
    if x.size < 2 or x.size != y.size:
        return math.nan
    dx, dy = x - x.mean(), y - y.mean()
    sxx, syy = float(dx @ dx), float(dy @ dy)
    if sxx <= 0 or syy <= 0:
        return math.nan
    return float(dx @ dy) / math.sqrt(sxx * syy)


def r_factor(o, c):
    o, c = np.asarray(o, float), np.asarray(c, float)
    total = float(np.abs(o + c).sum())
    return float(np.abs(o - c).sum()) / total if total > 0 else math.nan


def mean_or_nan(values):
    kept = [v for v in values if not math.isnan(v)]
    return sum(kept) / len(kept) if kept else math.nan


def map_statistics(values):
    n = values.size
    mean = float(values.sum()) / n
    variance = float((values * values).sum()) / n - mean * mean
    return mean, math.sqrt(variance) if variance > 0 else 0.0, float(values.min()), float(values.max())


def adaptive_radius(d, b):
    b = 20.0 if b <= 0 else b
    d = 1.0 if d < 1.0 else d
    r = (0.015 - 0.002 * d) * b + (0.3 * d + 0.5)
    return 0.7 if not r > 0.7 else min(r, 2.7)


def binned_radius(d):
    return 1.0 if d < 1.0 else 1.5 if d < 2.0 else 2.0 if d < 4.0 else 2.5


def sphere_points(centre, r, n):
    cx, cy, cz = centre
    if n < 1:
        return []
    if n == 1:
        return [(cx, cy + r, cz)]
    points, phi = [], 0.0
    for i in range(1, n + 1):
        e = float(i - 1)
        h = min(max((e + e) / (n - 1) - 1.0, -1.0), 1.0)
        theta = math.acos(h)
        phi = 0.0 if i in (1, n) else math.fmod(3.6 / math.sqrt(n * (1.0 - h * h)) + phi, 6.283185307179586)
        ring = math.sin(theta) * r
        points.append((math.cos(phi) * ring + cx, ring * math.sin(phi) + cy, math.cos(theta) * r + cz))
    return points


class SphereDirections:
    """Spiral points about the origin by radius and count. Every term of a
    point's coordinate except the last addition of the centre is the same for
    every centre, so moving these gives exactly the points about the centre."""

    def __init__(self):
        self.cache = {}

    def about(self, centre, r, n):
        key = (r, n)
        if key not in self.cache:
            self.cache[key] = np.array(sphere_points((0.0, 0.0, 0.0), r, n)).reshape(-1, 3)
        return self.cache[key] + np.asarray(centre)


class Model:
    def __init__(self, dump, selected=lambda atom: True):
        self.atoms = dump["atoms"]
        self.by_idx = {a["idx"]: a for a in self.atoms}
        self.xyz = {a["idx"]: tuple(float(f32(c)) for c in a["xyz"]) for a in self.atoms}
        self.cloud = np.array([self.xyz[a["idx"]] for a in self.atoms])
        self.cloud_idx = np.array([a["idx"] for a in self.atoms])
        groups = {}
        for a in self.atoms:
            if a["z"] != 1 and selected(a):
                groups.setdefault(tuple(a["residue"]), []).append(a)
        # Residues order by chain, number, insertion code, then name.
        self.groups = sorted(groups.items(), key=lambda kv: (kv[0][3], kv[0][1], kv[0][2], kv[0][0]))


def score_by_mean(model, grid, atom_value):
    by_atom, by_residue, everything = {}, {}, []
    for residue, atoms in model.groups:
        values = []
        for a in atoms:
            x, y, z = model.xyz[a["idx"]]
            v = atom_value(a, (x, y, z)) if grid.contains([f32(x), f32(y), f32(z)]) else math.nan
            by_atom[a["idx"]] = v
            values.append(v)
        by_residue[residue] = mean_or_nan(values)
        everything += values
    return by_atom, by_residue, mean_or_nan(everything)


def score_pooled(model, grid, calc, radius_of, statistic):
    by_atom, by_residue = {}, {}
    all_o, all_c = [], []
    for residue, atoms in model.groups:
        res_o, res_c = [], []
        for a in atoms:
            x, y, z = model.xyz[a["idx"]]
            by_atom[a["idx"]] = math.nan
            if not grid.contains([f32(x), f32(y), f32(z)]):
                continue
            points = grid.points_within(x, y, z, radius_of(a))
            if points.size == 0:
                continue
            o, c = grid.values[points], calc[points].astype(np.float64)
            by_atom[a["idx"]] = statistic(o, c)
            res_o += list(o)
            res_c += list(c)
        by_residue[residue] = statistic(res_o, res_c) if res_o else math.nan
        all_o += res_o
        all_c += res_c
    return by_atom, by_residue, statistic(all_o, all_c) if all_o else math.nan


def reference_rscc(dump, model, grid):
    radius = binned_radius(dump["resolution"])
    return score_pooled(model, grid, dump["calc"], lambda a: radius, pearson)


def reference_rsr(dump, model, grid):
    d = dump["resolution"]
    return score_pooled(model, grid, dump["calc"], lambda a: adaptive_radius(d, float(f32(a["b"]))), r_factor)


def reference_qscore(dump, model, grid, adaptive=False):
    sigma, step, max_radius, n = 0.6, 0.5, 2.0, 8
    d = dump["resolution"]
    mean, sd, lo, hi = map_statistics(grid.values)
    offset = max(lo, mean - sd)
    amplitude = min(hi, mean + 10 * sd) - offset

    def reference(r):
        return amplitude * math.exp((r / sigma) * -0.5 * (r / sigma)) + offset

    directions = SphereDirections()

    def isolated(points, r, self_idx, near):
        if len(points) == 0:
            return points
        d2 = ((points[:, None, :] - model.cloud[None, near, :]) ** 2).sum(axis=2)
        near_other = ((d2 < (0.9 * r) ** 2) & (model.cloud_idx[None, near] != self_idx)).any(axis=1)
        return points[~near_other]

    def q_value(a, centre):
        samples = [(centre, amplitude + offset)] * n
        if adaptive:
            outer, t = 2.0 * a["radius"], (d / 7.0 if d / 7.0 < float(grid.spacing) else float(grid.spacing))
        else:
            outer, t = max_radius, step
        # Only atoms within 1.9 r of the centre can lie within 0.9 r of a shell point.
        near = np.flatnonzero(((model.cloud - np.asarray(centre)) ** 2).sum(axis=1) < (1.9 * outer + 0.1) ** 2)
        r = t
        while r < outer + 0.01:
            kept = isolated(directions.about(centre, r, n), r, a["idx"], near)
            extra = 2
            while len(kept) < n and extra < 100:
                kept = isolated(directions.about(centre, r, n + extra), r, a["idx"], near)
                extra += 2
            samples += [(tuple(p), reference(r)) for p in kept]
            r += t
        pairs = [(grid.interpolate(*p, math.nan), u) for p, u in samples]
        pairs = [(v, u) for v, u in pairs if not math.isnan(v)]
        if len(pairs) < 3:
            return math.nan
        return pearson([v for v, _ in pairs], [u for _, u in pairs])

    return score_by_mean(model, grid, q_value)


def reference_ediam(dump, model, grid):
    d = dump["resolution"]
    rho = 1.5 / (d * d)

    def support(a, centre):
        cx, cy, cz = centre
        values = [grid.interpolate(cx, cy, cz, math.nan)]
        for n_idx in a["bonded"]:
            if model.by_idx[n_idx]["z"] == 1:
                continue
            nx, ny, nz = model.xyz[n_idx]
            values.append(grid.interpolate((nx + cx) * 0.5, (ny + cy) * 0.5, (nz + cz) * 0.5, math.nan))
        supports = [1.0 / (math.exp((v / rho - 1.0) * -4.0) + 1.0) for v in values if not math.isnan(v)]
        return sum(supports) / len(supports) if supports else math.nan

    return score_by_mean(model, grid, support)


def reference_coverage(dump, model, grid):
    mean, sd, _, _ = map_statistics(grid.values)
    level = 1.0 * sd + mean

    def covered(a, centre):
        v = grid.interpolate(*centre, 0.0)
        return math.nan if math.isnan(v) else (1.0 if v >= level else 0.0)

    return score_by_mean(model, grid, covered)


REFERENCES = {
    "rscc": reference_rscc,
    "rsr": reference_rsr,
    "qscore": reference_qscore,
    # Scored for residues 1 to 20 only.
    "qscore_adaptive": lambda dump, model, grid: reference_qscore(
        dump, Model(dump, selected=lambda atom: atom["residue"][1] <= 20), grid, adaptive=True),
    "ediam": reference_ediam,
    "coverage": reference_coverage,
}


@pytest.fixture(scope="module")
def dump(tmp_path_factory):
    out = tmp_path_factory.mktemp("score_dump")
    run = subprocess.run([str(score_dump_program()), str(ROOT / "data/structures/1aki.pdb"), str(out)],
                         capture_output=True, text=True, check=True)
    data = json.loads(run.stdout)
    data["map"] = Grid(data["grid"], np.fromfile(out / "map.f32", dtype="<f4"))
    data["calc"] = np.fromfile(out / "calc.f32", dtype="<f4")
    return data


@pytest.fixture(scope="module")
def model(dump):
    return Model(dump)


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or abs(a - b) <= TOLERANCE


def test_model_has_assigned_radii_and_atoms_off_the_map(dump, model):
    for a in model.atoms:
        assert a["radius"] == ELEMENT_RADIUS[a["z"]]
    grid = dump["map"]
    off = [a for a in model.atoms if not grid.contains([f32(c) for c in a["xyz"]])]
    assert 0 < len(off) < len(model.atoms) // 10
    assert any(a["z"] == 1 for a in model.atoms)


@pytest.mark.parametrize("score", sorted(REFERENCES))
def test_every_value_matches_the_reference(dump, model, score):
    by_atom, by_residue, overall = REFERENCES[score](dump, model, dump["map"])
    result = dump[score]
    got_atoms = {int(k): v for k, v in result["by_atom"].items()}
    assert got_atoms.keys() == by_atom.keys()
    bad = [(idx, got_atoms[idx], v) for idx, v in by_atom.items() if not same(got_atoms[idx], v)]
    assert not bad, f"{len(bad)} atoms differ, e.g. {bad[:5]}"
    got_residues = {tuple(r): v for r, v in result["by_residue"]}
    assert list(got_residues) == list(by_residue)
    bad = [(r, got_residues[r], v) for r, v in by_residue.items() if not same(got_residues[r], v)]
    assert not bad, f"{len(bad)} residues differ, e.g. {bad[:5]}"
    assert same(result["overall"], overall), (result["overall"], overall)
    # Most atoms have a value, so the comparison says something.
    assert sum(not math.isnan(v) for v in by_atom.values()) > 0.9 * len(by_atom)
