"""The calculator's structure factors against gemmi's direct sum.

A small program built with the C++ tests prints the reflections and
structure factors that the density calculator sums for a PDB file (in the
file's cell, or placed in another one); gemmi computes the same reflections
from the same model with the same coefficient table (IT92) and B-factors.
The calculator ignores occupancy, so every occupancy is set to 1 in gemmi's
model. gemmi sums exp(+2πi h·x) where the calculator sums exp(-2πi h·x), so
one is the conjugate of the other.

The helpers here serve the checks for cells of any shape as well.
"""
import os
from pathlib import Path
import subprocess

import numpy as np
import pytest

gemmi = pytest.importorskip("gemmi")

ROOT = Path(__file__).resolve().parents[2]
STRUCTURES = ROOT / "data" / "structures"
TOOL_NAME = "print_structure_factors"


def find_tool():
    """QUORVELAN_TEST_TOOLS names the folder of the test programs; by default
    the build tree of `./run test`."""
    folder = os.environ.get("QUORVELAN_TEST_TOOLS")
    tool = Path(folder) / TOOL_NAME if folder else ROOT / "build" / "cpp" / "tests" / "core" / TOOL_NAME
    if not tool.is_file():
        if folder:
            pytest.fail(f"{tool} does not exist")
        pytest.skip(f"{tool} is not built")
    return tool


def operators_of(space_group):
    """The operators of a space group (name) as the calculator reads them."""
    return ";".join(op.triplet() for op in gemmi.SpaceGroup(space_group).operations())


def calculator_structure_factors(pdb, resolution, operators, cell=None):
    """(indices, F) as the calculator sums them; `cell` (a, b, c, alpha, beta,
    gamma) replaces the file's own."""
    args = [str(find_tool()), str(pdb), str(resolution), operators]
    if cell is not None:
        args += ["--cell", ",".join(repr(float(v)) for v in cell)]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    rows = np.loadtxt(out.splitlines()[1:], ndmin=2)
    return rows[:, :3].astype(int), rows[:, 3] + 1j * rows[:, 4]


def peer_structure(pdb, cell=None, space_group="P 1"):
    """gemmi's model of the PDB file with the atoms the calculator uses (no
    hydrogens, the first alternate location, waters kept) at occupancy 1 and
    with their isotropic B-factors only (the calculator reads no ANISOU
    records, and takes 20 for a B-factor that is not positive); with `cell`,
    placed in that cell with the operators of `space_group`."""
    st = gemmi.read_structure(str(pdb))
    st.remove_hydrogens()
    st.remove_alternative_conformations()
    if cell is not None:
        st.cell = gemmi.UnitCell(*cell)
        st.spacegroup_hm = space_group
    st.setup_cell_images()
    for cra in st[0].all():
        cra.atom.occ = 1.0
        cra.atom.aniso = gemmi.SMat33f(0, 0, 0, 0, 0, 0)
        if not cra.atom.b_iso > 0:
            cra.atom.b_iso = 20.0
    return st


def reciprocal_length2(hkl, cell):
    """s² = |Mᵀh|² of each row of indices in a gemmi cell."""
    return ((np.asarray(hkl) @ np.array(cell.frac.mat)) ** 2).sum(axis=1)


def gemmi_structure_factors(st, hkl):
    calc = gemmi.StructureFactorCalculatorX(st.cell)
    return np.array([calc.calculate_sf_from_model(st[0], list(map(int, h))) for h in hkl])


def reflections_missing_and_extra(hkl, cell, resolution):
    """The non-zero indices with s² ≤ 1/d² that `hkl` lacks, and the indices
    it lists beyond them (indices within rounding of the limit may go either
    way); no index may be listed twice."""
    got = {tuple(map(int, h)) for h in hkl}
    assert len(got) == len(hkl), "a reflection is listed twice"
    h_max = [int(np.ceil(x / resolution)) for x in (cell.a, cell.b, cell.c)]
    box = np.stack(np.meshgrid(*[np.arange(-m, m + 1) for m in h_max], indexing="ij"), -1).reshape(-1, 3)
    s2 = reciprocal_length2(box, cell)
    limit = 1 / resolution**2
    inside = {tuple(map(int, h)) for h in box[(s2 > 0) & (s2 <= limit * (1 - 1e-12))]}
    near_limit = {tuple(map(int, h)) for h in box[(s2 > 0) & (s2 <= limit * (1 + 1e-12))]}
    return sorted(inside - got), sorted(got - near_limit)


def assert_structure_factors_match_gemmi(pdb, resolution, operators, cell=None, space_group="P 1"):
    """The calculator lists every reflection within the limit, Friedel mates
    included, and no other, for the model of `pdb` (in `cell` with the
    operators of `space_group` when given), and its structure factors equal
    gemmi's to 1e-6 of the largest |F|."""
    hkl, f = calculator_structure_factors(pdb, resolution, operators, cell)
    st = peer_structure(pdb, cell, space_group)
    missing, extra = reflections_missing_and_extra(hkl, st.cell, resolution)
    expected = np.conj(gemmi_structure_factors(st, hkl))
    worst = np.abs(f - expected).max() / np.abs(expected).max()
    assert not missing and not extra and worst <= 1e-6, (
        f"{len(missing)} reflections missing (e.g. {missing[:3]}), {len(extra)} beyond the limit "
        f"(e.g. {extra[:3]}); largest deviation {worst:.3g} of the largest |F|")


@pytest.mark.parametrize("name, resolution, operators", [
    ("1aki.pdb", 3.0, "x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2"),
    ("4oz7.pdb", 2.0, "x,y,z; -x,-y,z; x,-y,-z; -x,y,-z; x+1/2,y+1/2,z+1/2;"
                      "-x+1/2,-y+1/2,z+1/2; x+1/2,-y+1/2,-z+1/2; -x+1/2,y+1/2,-z+1/2"),
])
def test_structure_factors_match_gemmi(name, resolution, operators):
    pdb = STRUCTURES / name
    assert len(gemmi.read_structure(str(pdb)).find_spacegroup().operations()) == len(operators.split(";"))
    assert_structure_factors_match_gemmi(pdb, resolution, operators)
