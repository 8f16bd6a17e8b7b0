"""The density calculator in cells of any shape, against gemmi.

gemmi handles any cell and space group. Models are placed either in their
own crystal (the CRYST1 cell and its space group) or, with the identity
operator alone, in a triclinic or a hexagonal cell; lysozyme in its own
orthogonal cell is the control. The checks: the structure factors equal
gemmi's direct sum; without bulk solvent, the calculated map correlates with
gemmi's map of the same model at the same resolution; a lone atom peaks
where it is; and the bulk-solvent level does not depend on the grid spacing.

gemmi's map is the demo's model density: gemmi's calculator puts the
(blurred) atoms on a fine grid of the cell; the transform of that grid, with
the blur divided out, cut at the resolution and without F000, is transformed
back and interpolated periodically at the points of the output grid.
"""
import itertools
import math
import sys

import numpy as np
import pytest

import proxies  # noqa: F401  (registers the classes the results come back as)
import test_structure_factors_peer as peer
from openeye import oechem, oegrid

gemmi = peer.gemmi
sys.path.insert(0, str(peer.ROOT / "examples"))
import demo  # noqa: E402

TRICLINIC = (65.0, 70.0, 60.0, 80.0, 105.0, 95.0)
HEXAGONAL = (75.0, 75.0, 50.0, 90.0, 90.0, 120.0)  # holds lysozyme's 40 × 42 × 33 Å
# Case: (PDB file, cell); no cell means the file's own cell and space group,
# another cell comes with the identity operator alone.
CASES = {
    "5e5z P21": ("5e5z.pdb", None),
    "1aki triclinic": ("1aki.pdb", TRICLINIC),
    "1aki hexagonal": ("1aki.pdb", HEXAGONAL),
}
CONTROL = {"1aki own orthogonal cell": ("1aki.pdb", None)}
LONE_ATOM_CELLS = {"monoclinic": (70.0, 70.0, 50.0, 90.0, 110.0, 90.0),
                   "hexagonal": (70.0, 70.0, 50.0, 90.0, 90.0, 120.0)}
SF_RESOLUTION = 3.0
MAP_RESOLUTION = 2.5
MAP_SPACING = 0.5


def placed(case):
    """(PDB path, the model as the tests read it, cell, space group name)."""
    name, cell = case
    pdb = peer.STRUCTURES / name
    model = demo.read_pdb(pdb)
    return (pdb, model, model.cell, model.space_group) if cell is None else (pdb, model, cell, "P 1")


def calculated(mol, cell, space_group, reference, resolution, **options):
    """The calculator's map of `mol` on the reference grid's points, x fastest."""
    grid = demo.calculated_map(mol, cell, space_group, reference, resolution, **options)
    return np.array(grid.GetValues(), dtype=np.float64)


def points_of(reference):
    """Cartesian coordinates of the reference grid's points, x fastest."""
    first, s, dims = demo.grid_points(reference)
    axes = [f + s * np.arange(n) for f, n in zip(first, dims)]
    z, y, x = np.meshgrid(axes[2], axes[1], axes[0], indexing="ij")
    return np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1)


def filled(grid, value=1.0):
    """`grid` with every value set to `value`: a reference that is positive at
    any atom, for the calculator's final scale."""
    grid.SetValues([value] * grid.GetSize())
    return grid


@pytest.mark.parametrize("case", CASES.values(), ids=CASES.keys())
def test_structure_factors_match_gemmi(case):
    pdb, _, cell, space_group = placed(case)
    peer.assert_structure_factors_match_gemmi(pdb, SF_RESOLUTION, peer.operators_of(space_group), cell,
                                              space_group)


@pytest.mark.parametrize("case", {**CASES, **CONTROL}.values(), ids={**CASES, **CONTROL}.keys())
def test_map_without_solvent_correlates_with_gemmi(case):
    pdb, model, cell, space_group = placed(case)
    reference = demo.box_grid(model.mol, MAP_SPACING)
    # gemmi's map is the reference too: positive at the atoms, for the final scale.
    expected = demo.model_density(peer.peer_structure(pdb, cell, space_group), MAP_RESOLUTION, reference)
    reference.SetValues(expected.tolist())
    got = calculated(model.mol, cell, space_group, reference, MAP_RESOLUTION, k_sol=0.0)
    r = np.corrcoef(expected, got)[0, 1]
    assert r >= 0.99, f"correlation {r:.4f}"


@pytest.mark.parametrize("cell", LONE_ATOM_CELLS.values(), ids=LONE_ATOM_CELLS.keys())
def test_a_lone_atom_peaks_at_the_grid_point_nearest_it(cell):
    atom, spacing, half_width = np.array([10.0, 10.0, 30.0]), 0.5, 20.0
    mol = oechem.OEGraphMol()
    mol.SetCoords(mol.NewAtom(6), tuple(atom))
    n = int(2 * half_width / spacing) + 1  # the atom is the middle point
    reference = filled(oegrid.OEScalarGrid(n, n, n, *atom, spacing))
    got = calculated(mol, cell, "P 1", reference, 2.0, k_sol=0.0)
    distances = np.linalg.norm(points_of(reference) - atom, axis=1)
    peak = int(np.argmax(got))
    assert peak == int(np.argmin(distances)), f"peak {distances[peak]:.2f} Å from the atom"


def atom_images(st, lo, hi):
    """Cartesian positions of the images of every atom of `st` (under each
    operator and every lattice translation) that lie within the box [lo, hi]."""
    cell = st.cell
    fractional = np.array([cell.fractionalize(cra.atom.pos).tolist() for cra in st[0].all()])
    images = np.concatenate([fractional @ np.array(op.rot).T / op.DEN + np.array(op.tran) / op.DEN
                             for op in st.find_spacegroup().operations()])
    images -= np.floor(images)
    corners = np.array(list(itertools.product(*zip(lo, hi)))) @ np.array(cell.frac.mat).T
    cells = [np.arange(np.floor(corners[:, i].min()), np.floor(corners[:, i].max()) + 1) for i in range(3)]
    shifts = np.stack(np.meshgrid(*cells, indexing="ij"), -1).reshape(-1, 1, 3)
    xyz = (images + shifts).reshape(-1, 3) @ np.array(cell.orth.mat).T
    return xyz[((xyz >= lo) & (xyz <= hi)).all(axis=1)]


def near(reference, centres, radii):
    """For each radius, whether each point of the reference grid (x fastest)
    lies within that distance of some centre."""
    first, s, dims = demo.grid_points(reference)
    reach = np.arange(-int(max(radii) / s) - 1, int(max(radii) / s) + 2)
    found = [np.zeros(math.prod(dims), dtype=bool) for _ in radii]
    for chunk in np.array_split(centres, max(1, len(centres) // 32)):
        # Per axis: the indices of the points around each centre and their
        # squared distances along that axis (infinite off the grid).
        index, d2 = [], []
        for axis in range(3):
            i = np.round((chunk[:, axis] - first[axis]) / s).astype(int)[:, None] + reach
            index.append(i)
            along = (first[axis] + i * s - chunk[:, axis, None]) ** 2
            d2.append(np.where((i >= 0) & (i < dims[axis]), along, np.inf))
        flat = ((index[2][:, None, None, :] * dims[1] + index[1][:, None, :, None]) * dims[0]
                + index[0][:, :, None, None])
        total = d2[0][:, :, None, None] + d2[1][:, None, :, None] + d2[2][:, None, None, :]
        for mask, radius in zip(found, radii):
            mask[flat[total <= radius * radius]] = True
    return found


def test_solvent_level_does_not_depend_on_the_grid_spacing():
    pdb, model, cell, space_group = placed(("1aki.pdb", None))
    st = peer.peer_structure(pdb, cell, space_group)
    ratios = {}
    for spacing in (0.5, 1.0):
        reference = filled(demo.box_grid(model.mol, spacing))
        got = calculated(model.mol, cell, space_group, reference, 4.0, k_sol=0.35)
        points = points_of(reference)
        images = atom_images(st, points.min(axis=0) - 5.0, points.max(axis=0) + 5.0)
        within_1, within_5 = near(reference, images, (1.0, 5.0))
        ratios[spacing] = got[~within_5].mean() / got[within_1].mean()
    assert abs(ratios[1.0] / ratios[0.5] - 1) <= 0.05, (
        f"solvent/atom density ratio {ratios[0.5]:.3f} at 0.5 Å, {ratios[1.0]:.3f} at 1.0 Å")
