"""Periodic interpolation against an independent peer: gemmi's trilinear
interpolation on a periodic grid of the same values, for grids that hold one
period, one period with its end points repeated, more or less than a period;
and the padded map of wrap_and_pad_grid on the calculated map of a real
structure over its cell, against a numpy periodic interpolation."""
import sys
from pathlib import Path

import gemmi
import numpy as np
import pytest

import _quorvelan as Q
import proxies  # noqa: F401  (registers the classes the results come back as)
from openeye import oegrid

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "examples"))
from pdbio import read_pdb  # noqa: E402

DEFAULT = -999.0  # the map's values lie in [1, 2): any default stands out


def periodic_values(points_per_period, seed):
    """Values of one period, in [1, 2), indexed [ix, iy, iz]."""
    return np.random.default_rng(seed).uniform(1.0, 2.0, size=points_per_period).astype(np.float32)


def module_grid(values, dims, spacing, origin):
    """A grid of `dims` points from `origin` holding the periodic values
    (indices taken modulo one period: repeated ends and longer grids repeat
    the period, shorter ones hold its first points)."""
    mid = [o + (d - 1) * 0.5 * spacing for o, d in zip(origin, dims)]
    grid = oegrid.OEScalarGrid(*dims, *mid, spacing)
    index = np.ix_(*(np.arange(d) % n for d, n in zip(dims, values.shape)))
    grid.SetValues(values[index].T.ravel().astype(float).tolist())
    params = Q.get_grid_params(grid)
    first = (Q.GridParams_x_origin_get(params), Q.GridParams_y_origin_get(params),
             Q.GridParams_z_origin_get(params))
    Q.delete_GridParams(params)
    assert first == tuple(origin)  # the wrap is taken from the first point
    return grid


def slab_points(origin, dims, spacing, periods):
    """Points in the former dead slabs: the half cell below the first point
    and the cell from the last point to origin + period, on one, two and
    three axes at once, and a period away."""
    below = [o - 0.25 * spacing for o in origin]
    above = [o + p - 0.5 * spacing for o, p in zip(origin, periods)]  # 9.75 on a 10 Å period
    inner = [o + 1.5 * spacing for o in origin]
    points = []
    for pick in ([below, inner, inner], [inner, above, inner], [inner, inner, below],
                 [above, above, inner], [below, above, below], [above, above, above]):
        points.append([axis[a] for a, axis in enumerate(pick)])
    points += [[c + k * p for c, p in zip(pt, periods)] for pt in points[:3] for k in (-2, 3)]
    return np.array(points)


# Each layout: points per axis, spacing, first point, periods. Coordinates
# are multiples of 2^-10, so every point and its wrap are exact in single
# precision and the comparison is free of coordinate rounding.
ONE_PERIOD = dict(spacing=0.5, origin=(0.0, -3.25, 1.5), periods=(10.0, 8.0, 6.0))
LAYOUTS = {
    "one period": dict(ONE_PERIOD, dims=(20, 16, 12)),
    "repeated ends": dict(ONE_PERIOD, dims=(21, 17, 13)),
    "longer than a period": dict(ONE_PERIOD, dims=(25, 20, 15)),
    "shorter than a period": dict(ONE_PERIOD, dims=(15, 12, 9)),
    # With the two points that must give the value at (0.5, 0, 0).
    "five points of spacing 1": dict(spacing=1.0, origin=(-2.0, -2.0, -2.0), periods=(5.0, 5.0, 5.0),
                                     dims=(5, 5, 5), points=[(5.5, 0.0, 0.0), (-4.5, 0.0, 0.0)]),
}


@pytest.mark.parametrize("name", LAYOUTS)
def test_periodic_interpolation_matches_gemmi(name):
    layout = LAYOUTS[name]
    spacing, origin, periods, dims = layout["spacing"], layout["origin"], layout["periods"], layout["dims"]
    per_period = tuple(int(round(p / spacing)) for p in periods)
    values = periodic_values(per_period, seed=len(name))
    grid = module_grid(values, dims, spacing, origin)
    peer = gemmi.FloatGrid(values, gemmi.UnitCell(*periods, 90, 90, 90), gemmi.SpaceGroup("P 1"))

    rng = np.random.default_rng(3)
    random = np.round(rng.uniform(-3, 3, size=(3000, 3)) * periods * 1024) / 1024
    points = np.vstack([random, slab_points(origin, dims, spacing, periods)] + layout.get("points", []))
    got = np.array(Q.interpolate_density_periodic_batch(grid, points.ravel().tolist(), len(points),
                                                        *periods, DEFAULT))
    expected = np.array([peer.interpolate_value(gemmi.Position(*(p - origin))) for p in points])

    # Where the grid's points reach around each point: a whole period always;
    # a shorter grid only up to its last point.
    wrapped = np.mod(points - origin, periods)
    has_cell = np.all((np.array(dims) >= np.array(per_period)) | (wrapped < (np.array(dims) - 1) * spacing),
                      axis=1)
    np.testing.assert_allclose(got[has_cell], expected[has_cell], rtol=0, atol=1e-6)
    assert np.all(got[~has_cell] == DEFAULT)
    if dims[0] >= per_period[0]:
        assert has_cell.all()
    else:
        assert 0 < np.count_nonzero(~has_cell) < len(points)

    # The single form gives the batch's values.
    for point, value in list(zip(points, got))[-14:]:
        assert Q.interpolate_density_periodic(grid, *point, *periods, DEFAULT) == value
    examples = layout.get("points", [])
    if examples:
        assert np.all(got[-len(examples):] == Q.interpolate_density(grid, 0.5, 0.0, 0.0))


# ------------------------------------------------------------ wrap_and_pad_grid

CELL, SPACING = 64.0, 1.0


@pytest.fixture(scope="module")
def cell_map_and_model():
    """Lysozyme with its heavy-atom centroid on a corner of a cubic P1 cell of
    64 Å, so that it lies across all three pairs of faces, and its calculated
    map over exactly that cell (points at 0, 1, ..., 63 Å)."""
    model = read_pdb(ROOT / "data" / "structures" / "1aki.pdb", waters=False)
    mol = model.mol
    heavy = np.array([mol.GetCoords(a) for a in mol.GetAtoms() if a.GetAtomicNum() != 1])
    centroid = heavy.mean(axis=0)
    for atom in mol.GetAtoms():
        mol.SetCoords(atom, tuple(float(c) for c in np.array(mol.GetCoords(atom)) - centroid))
    n = int(CELL / SPACING)
    mid = (n - 1) * 0.5 * SPACING
    reference = oegrid.OEScalarGrid(n, n, n, mid, mid, mid, SPACING)
    reference.SetValues([1.0] * reference.GetSize())  # sets only the calculated map's overall scale
    calculator = Q.new_DensityCalculator(Q.new_UnitCell(CELL, CELL, CELL, 90.0, 90.0, 90.0),
                                         Q.SymOp_ParseAll("x,y,z"))
    try:
        cell_map = Q.DensityCalculator_Calculate(calculator, mol, reference, 2.0, None, 0.0)
    finally:
        Q.delete_DensityCalculator(calculator)
    values = np.array(cell_map.GetValues(), dtype=np.float32).reshape(n, n, n).transpose(2, 1, 0)
    return mol, cell_map, values


def periodic_reference(values, axes, spacing, first):
    """Plain periodic trilinear interpolation of `values` ([ix, iy, iz], one
    period of points from `first`) at the grid of points `axes` (single
    precision). Each coordinate is wrapped and rounded to single precision,
    and its offset from the grid's centre taken in single precision, as the
    module keeps coordinates."""
    n = values.shape[0]
    period = n * spacing
    mid = np.float32(first + (n - 1) * 0.5 * spacing)
    corners, weights = [], []
    for coords in axes:
        wrapped = (np.mod(coords.astype(np.float64) - first, period) + first).astype(np.float32)
        g = (wrapped - mid).astype(np.float64) * (1.0 / spacing) + (n - 1) * 0.5
        lower = np.floor(g)
        corners.append((lower.astype(int) % n, (lower.astype(int) + 1) % n))
        weights.append((1.0 - (g - lower), g - lower))
    out = np.zeros(tuple(len(a) for a in axes))
    for cx in (0, 1):
        for cy in (0, 1):
            for cz in (0, 1):
                w = np.ix_(weights[0][cx], weights[1][cy], weights[2][cz])
                out += w[0] * w[1] * w[2] * values[np.ix_(corners[0][cx], corners[1][cy], corners[2][cz])]
    return out


def test_wrap_and_pad_grid_on_a_unit_cell_map_has_no_dead_slabs(cell_map_and_model):
    mol, cell_map, values = cell_map_and_model
    assert values.max() > 1.0
    padded = Q.wrap_and_pad_grid(cell_map, mol, CELL, CELL, CELL)
    assert padded is not None
    dims = (padded.GetXDim(), padded.GetYDim(), padded.GetZDim())
    mids = (padded.GetXMid(), padded.GetYMid(), padded.GetZMid())
    step = np.float32(padded.GetSpacing())
    axes = [(np.arange(d, dtype=np.float32) - np.float32(d - 1) * np.float32(0.5)) * step + np.float32(m)
            for d, m in zip(dims, mids)]
    # The model was not moved and the new grid reaches across the cell's
    # faces at 0 on every axis, where the periodic map must run on.
    assert all(a[0] < -10 and a[-1] > 10 for a in axes)

    got = np.array(padded.GetValues(), dtype=np.float64).reshape(dims[::-1]).transpose(2, 1, 0)
    expected = periodic_reference(values.astype(np.float64), axes, SPACING, 0.0)
    np.testing.assert_allclose(got, expected, rtol=0, atol=1e-6 * max(1.0, np.abs(expected).max()))
    assert np.count_nonzero((got == 0) & (expected > 0.05)) == 0

    # Every value is the module's own periodic interpolation at that point.
    x, y, z = np.meshgrid(*axes, indexing="ij")
    points = np.stack([x, y, z], axis=-1).astype(np.float64)
    step_points = points[::7, ::5, ::3].reshape(-1, 3)
    periodic = Q.interpolate_density_periodic_batch(cell_map, step_points.ravel().tolist(), len(step_points),
                                                    CELL, CELL, CELL, 0.0)
    np.testing.assert_array_equal(np.array(periodic, dtype=np.float32),
                                  got[::7, ::5, ::3].reshape(-1).astype(np.float32))
