"""From a PDB file to scores through the module, as the demo does it: the
model read into a toolkit molecule, an observed map from gemmi, the
calculated map from DensityCalculator, then the five scores, every value of
which must equal the independent numpy reference of the scores."""
import math
import os
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import _quorvelan as Q
import proxies  # noqa: F401  (registers the classes the results come back as)
import test_scores_reference as reference
from openeye import oechem

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "examples"))
import demo  # noqa: E402

PDB = ROOT / "data" / "structures" / "1aki.pdb"
RESOLUTION = 2.0


@pytest.fixture(scope="module")
def pipeline():
    model = demo.read_pdb(PDB)
    demo.add_distance_bonds(model.mol)
    box = demo.box_grid(model.mol, spacing=0.5)
    clean = demo.observed_map(PDB, box, RESOLUTION, noise=0.0)
    observed = demo.observed_map(PDB, box, RESOLUTION, noise=0.3)
    calculated = demo.calculated_map(model.mol, model.cell, model.space_group, observed, RESOLUTION)
    results = demo.score_all(model.mol, observed, calculated, RESOLUTION)
    adaptive = proxies.QScoreOptions()
    adaptive.SetRadialSampling(Q.RadialSampling_ADAPTIVE)
    results["qscore_adaptive"] = Q.qscore(model.mol, observed, RESOLUTION, oechem.OEHasResidueNumber(5), adaptive)
    return model, clean, observed, calculated, results


# The reference of each result in the pipeline, given the dump and the map.
REFERENCES = {
    "rscc": lambda dump, grid: reference.reference_rscc(dump, reference.Model(dump), grid),
    "rsr": lambda dump, grid: reference.reference_rsr(dump, reference.Model(dump), grid),
    "qscore": lambda dump, grid: reference.reference_qscore(dump, reference.Model(dump), grid),
    "qscore_adaptive": lambda dump, grid: reference.reference_qscore(
        dump, reference.Model(dump, selected=lambda atom: atom["residue"][1] == 5), grid, adaptive=True),
    "ediam": lambda dump, grid: reference.reference_ediam(dump, reference.Model(dump), grid),
    "coverage": lambda dump, grid: reference.reference_coverage(dump, reference.Model(dump), grid),
}


def as_dump(mol, calculated):
    """The model and calculated map in the form the numpy reference reads."""
    atoms = []
    for atom in mol.GetAtoms():
        res = oechem.OEAtomGetResidue(atom)
        atoms.append({
            "idx": atom.GetIdx(), "z": atom.GetAtomicNum(), "xyz": list(mol.GetCoords(atom)),
            "radius": atom.GetRadius(), "b": res.GetBFactor(),
            "residue": [res.GetName(), res.GetResidueNumber(), res.GetInsertCode(), res.GetChainID()],
            "bonded": [bond.GetNbr(atom).GetIdx() for bond in atom.GetBonds()],
        })
    return {"resolution": RESOLUTION, "atoms": atoms,
            "calc": np.array(calculated.GetValues(), dtype=np.float32)}


def as_reference_grid(grid):
    geometry = {"dims": [grid.GetXDim(), grid.GetYDim(), grid.GetZDim()],
                "mid": [grid.GetXMid(), grid.GetYMid(), grid.GetZMid()], "spacing": grid.GetSpacing(),
                "min": [grid.GetXMin(), grid.GetYMin(), grid.GetZMin()],
                "max": [grid.GetXMax(), grid.GetYMax(), grid.GetZMax()]}
    return reference.Grid(geometry, np.array(grid.GetValues(), dtype=np.float32))


def test_the_calculated_map_reproduces_an_independent_model_map(pipeline):
    _, clean, observed, calculated, _ = pipeline
    assert (calculated.GetXDim(), calculated.GetYDim(), calculated.GetZDim(), calculated.GetXMid()) == \
        (observed.GetXDim(), observed.GetYDim(), observed.GetZDim(), observed.GetXMid())
    assert np.corrcoef(clean.GetValues(), calculated.GetValues())[0, 1] > 0.95


@pytest.mark.parametrize("score", sorted(REFERENCES))
def test_every_score_value_equals_the_reference(pipeline, score):
    model, _, observed, calculated, results = pipeline
    by_atom, by_residue, overall = REFERENCES[score](as_dump(model.mol, calculated), as_reference_grid(observed))

    got_overall, got_atoms, got_residues = demo.read_result(results[score])
    assert got_atoms.keys() == by_atom.keys()
    bad = [(i, got_atoms[i], v) for i, v in by_atom.items() if not reference.same(got_atoms[i], v)]
    assert not bad, f"{len(bad)} atoms differ, e.g. {bad[:5]}"
    got = {(name, number, insert, chain): v for (name, number, chain, insert), v in got_residues}
    assert list(got) == list(by_residue)
    bad = [(r, got[r], v) for r, v in by_residue.items() if not reference.same(got[r], v)]
    assert not bad, f"{len(bad)} residues differ, e.g. {bad[:5]}"
    assert reference.same(got_overall, overall)
    # 129 residues and 78 waters; the masked score sees one residue.
    assert len(got) == (1 if score == "qscore_adaptive" else 207) and not math.isnan(got_overall)


def test_the_model_fits_its_own_map(pipeline):
    *_, results = pipeline
    overall = {name: Q.DensityScoreResult_overall_get(r) for name, r in results.items()}
    assert overall["rscc"] > 0.9 and overall["rsr"] < 0.15 and overall["qscore"] > 0.8
    assert overall["coverage"] > 0.9 and overall["ediam"] > 0.9


def test_the_demo_prints_a_row_per_residue():
    # In its own interpreter: the demo registers proxy classes of its own.
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p and os.path.isdir(p)))
    run = subprocess.run([sys.executable, str(ROOT / "examples" / "demo.py"), "--resolution", "2.5",
                          "--spacing", "0.7", "--displace", "60-62"],
                         env=env, capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""  # no leaked native objects reported
    lines = run.stdout.splitlines()
    rows = {int(line.split()[1]): [float(v) for v in line.split()[3:]]
            for line in lines if line.split()[:1] == ["A"]}
    assert sorted(rows) == list(range(1, 130))  # waters left out
    rscc = {number: values[0] for number, values in rows.items()}
    assert max(rscc[n] for n in (60, 61, 62)) < 0.7 < min(v for n, v in rscc.items() if not 59 <= n <= 63)
    overall = lines[-1].split()
    assert overall[0] == "overall" and len(overall) == 6 and all(not math.isnan(float(v)) for v in overall[1:])
