"""The calculator's structure factors against gemmi's direct sum.

A small program built with the C++ tests prints the reflections and
structure factors that the density calculator sums for a PDB file; gemmi
computes the same reflections from the same file with the same coefficient
table (IT92) and B-factors. The calculator ignores occupancy, so every
occupancy is set to 1 in gemmi's model. gemmi sums exp(+2πi h·x) where the
calculator sums exp(-2πi h·x), so one is the conjugate of the other.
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


def calculator_structure_factors(pdb, resolution, operators):
    out = subprocess.run([str(find_tool()), str(pdb), str(resolution), operators],
                         check=True, capture_output=True, text=True).stdout
    rows = np.loadtxt(out.splitlines()[1:], ndmin=2)
    return rows[:, :3].astype(int), rows[:, 3] + 1j * rows[:, 4]


def gemmi_structure_factors(pdb, hkl):
    st = gemmi.read_structure(str(pdb))
    st.setup_cell_images()
    model = st[0]
    for cra in model.all():
        cra.atom.occ = 1.0
    calc = gemmi.StructureFactorCalculatorX(st.cell)
    return np.array([calc.calculate_sf_from_model(model, list(map(int, h))) for h in hkl])


@pytest.mark.parametrize("name, resolution, operators", [
    ("1aki.pdb", 3.0, "x,y,z; -x+1/2,-y,z+1/2; x+1/2,-y+1/2,-z; -x,y+1/2,-z+1/2"),
    ("4oz7.pdb", 2.0, "x,y,z; -x,-y,z; x,-y,-z; -x,y,-z; x+1/2,y+1/2,z+1/2;"
                      "-x+1/2,-y+1/2,z+1/2; x+1/2,-y+1/2,-z+1/2; -x+1/2,y+1/2,-z+1/2"),
])
def test_structure_factors_match_gemmi(name, resolution, operators):
    pdb = STRUCTURES / name
    hkl, f = calculator_structure_factors(pdb, resolution, operators)
    st = gemmi.read_structure(str(pdb))
    assert len(st.find_spacegroup().operations()) == len(operators.split(";"))
    # Every reflection within the limit, Friedel mates included, none twice:
    # the count equals that of all non-zero indices within the limit.
    frac = np.array(st.cell.frac.mat)
    limit = (1 + 1e-12) / resolution**2
    assert (((hkl @ frac) ** 2).sum(axis=1) <= limit).all()
    assert len({tuple(h) for h in hkl}) == len(hkl)
    h_max = [int(np.ceil(x / resolution)) for x in (st.cell.a, st.cell.b, st.cell.c)]
    box = np.stack(np.meshgrid(*[np.arange(-m, m + 1) for m in h_max], indexing="ij"), -1).reshape(-1, 3)
    s2 = ((box @ frac) ** 2).sum(axis=1)
    assert ((s2 > 0) & (s2 <= limit)).sum() == len(hkl)

    expected = np.conj(gemmi_structure_factors(pdb, hkl))
    largest = np.abs(expected).max()
    worst = np.abs(f - expected).max() / largest
    assert worst <= 1e-6, f"largest deviation {worst:.3g} of the largest |F|"

