"""Scoring a model against a density map with quorvelan.

    python examples/demo.py [MODEL.pdb] [--resolution D] [--noise F] [--spacing S]
                            [--displace FIRST-LAST]

Reads the model (default: data/structures/1aki.pdb, hen egg-white lysozyme)
without its waters into a toolkit molecule and builds an "observed" map on a
box around it: the density of the whole file, waters included, from gemmi's
own calculator (an independent implementation) limited to the given
resolution, plus Gaussian noise of F times the map's standard deviation. It then computes the
calculated map of the model on the same box with quorvelan's
DensityCalculator (the crystal's cell and symmetry; no bulk solvent, as the
observed map has none) and prints, per residue, the five fit scores of the
model against the observed map (rscc and rsr use the calculated map) and
their overall values.

With --displace, the residues FIRST to LAST sit 1.5 Å away (along x) in the
observed map, so that the scores show a part of the model that does not fit
its map.

The module offers flat functions only; the few classes used here are
registered as bare proxy classes so that the objects they own are freed.
"""
import argparse
import math
import sys
from pathlib import Path

import gemmi
import numpy as np

import _quorvelan as Q
from openeye import oegrid
from pdbio import add_distance_bonds, read_pdb

DATA = Path(__file__).resolve().parent.parent / "data"
SCORES = ("rscc", "rsr", "qscore", "ediam", "coverage")


def register_classes():
    """Bare proxy classes for the results this demo receives, so that
    quorvelan frees the native objects they own."""
    for name in ("UnitCell", "SymOp", "Residue", "DensityCalculator", "DensityScoreResult"):
        cls = type(name, (), {"__swig_destroy__": getattr(Q, "delete_" + name)})
        getattr(Q, name + "_swigregister")(cls)


def box_grid(mol, spacing=0.5, padding=3.0):
    """An empty grid covering the model's heavy atoms plus `padding` Å."""
    xyz = np.array([mol.GetCoords(a) for a in mol.GetAtoms() if a.GetAtomicNum() != 1])
    lo, hi = xyz.min(axis=0) - padding, xyz.max(axis=0) + padding
    dims = [int(math.ceil(extent / spacing)) + 1 for extent in hi - lo]
    mid = (lo + hi) / 2
    return oegrid.OEScalarGrid(*dims, *(float(m) for m in mid), spacing)


def grid_points(grid):
    """Coordinates of the first grid point, the spacing and the dimensions."""
    dims = (grid.GetXDim(), grid.GetYDim(), grid.GetZDim())
    s = grid.GetSpacing()
    first = [m - (d - 1) * 0.5 * s for m, d in zip((grid.GetXMid(), grid.GetYMid(), grid.GetZMid()), dims)]
    return first, s, dims


def model_density(structure, resolution, like, blur=10.0):
    """gemmi's density of `structure` (cell and symmetry included) at
    `resolution`, at the points of the grid `like`, x fastest: the model is
    put on a fine grid of the cell with its atoms widened by `blur` Å², and
    the transform of that grid, the blur divided out, cut at 1/d and without
    F000, is transformed back and interpolated at the points."""
    calculator = gemmi.DensityCalculatorX()
    calculator.d_min = resolution
    calculator.rate = 3.0  # a fine grid, for the interpolation at the end
    calculator.blur = blur
    calculator.set_grid_cell_and_spacegroup(structure)
    calculator.put_model_density_on_grid(structure[0])
    rho = np.array(calculator.grid, copy=False)
    f = np.fft.fftn(rho)
    hkl = np.stack(np.meshgrid(*[np.fft.fftfreq(n, 1.0 / n) for n in rho.shape], indexing="ij"), -1)
    s2 = ((hkl.reshape(-1, 3) @ np.array(structure.cell.frac.mat)) ** 2).sum(axis=1).reshape(rho.shape)
    f *= np.exp(blur * s2 / 4)
    f[s2 > 1 / resolution**2] = 0
    f[0, 0, 0] = 0
    limited = gemmi.FloatGrid(np.ascontiguousarray(np.fft.ifftn(f).real, dtype=np.float32), structure.cell)
    first, s, dims = grid_points(like)
    values = np.zeros(dims, dtype=np.float32)  # indexed [ix, iy, iz]
    to_position = gemmi.Transform(gemmi.Mat33([[s, 0, 0], [0, s, 0], [0, 0, s]]), gemmi.Vec3(*first))
    limited.interpolate_values(values, to_position, order=3)
    return values.T.ravel().astype(np.float64)


def observed_map(pdb_path, like, resolution, noise=0.3, seed=1, displaced=(), shift=1.5):
    """A new grid with the geometry of `like` holding gemmi's density of the
    model at `pdb_path` at `resolution` (cell and symmetry included) plus
    noise; the residues numbered in `displaced` are moved by `shift` Å along
    x first."""
    structure = gemmi.read_structure(str(pdb_path))
    for chain in structure[0]:
        for residue in chain:
            if residue.seqid.num in displaced:
                for atom in residue:
                    atom.pos = gemmi.Position(atom.pos.x + shift, atom.pos.y, atom.pos.z)
    values = model_density(structure, resolution, like)
    values += noise * values.std() * np.random.default_rng(seed).standard_normal(values.size)
    first, s, dims = grid_points(like)
    grid = oegrid.OEScalarGrid(*dims, like.GetXMid(), like.GetYMid(), like.GetZMid(), s)
    grid.SetValues(values.tolist())
    return grid


def calculated_map(mol, cell, space_group, observed, resolution, k_sol=0.0):
    """quorvelan's calculated map of `mol` on the geometry of `observed`
    (k_sol 0 switches the bulk solvent off)."""
    symops = ";".join(op.triplet() for op in gemmi.SpaceGroup(space_group).operations())
    calculator = Q.new_DensityCalculator(Q.new_UnitCell(*cell), Q.SymOp_ParseAll(symops))
    try:
        return Q.DensityCalculator_Calculate(calculator, mol, observed, resolution, None, k_sol)
    finally:
        Q.delete_DensityCalculator(calculator)


def score_all(mol, observed, calculated, resolution):
    """The five score results, each with its default options."""
    return {
        "rscc": Q.rscc(mol, observed, resolution, None, calculated),
        "rsr": Q.rsr(mol, observed, resolution, None, calculated),
        "qscore": Q.qscore(mol, observed, resolution),
        "ediam": Q.ediam(mol, observed, resolution),
        "coverage": Q.coverage(mol, observed),
    }


def read_result(result):
    """(overall, {atom index: value}, [((name, number, chain, insert code), value)])."""
    by_atom = dict(Q.UIntDoubleMap_items(Q.DensityScoreResult_by_atom_get(result)))
    by_residue = [((Q.Residue_name_get(r), Q.Residue_number_get(r), Q.Residue_chain_get(r),
                    Q.Residue_insert_code_get(r)), v)
                  for r, v in Q.ResidueDoubleMap_items(Q.DensityScoreResult_by_residue_get(result))]
    return Q.DensityScoreResult_overall_get(result), by_atom, by_residue


def print_table(results, out=sys.stdout):
    tables = {name: read_result(result) for name, result in results.items()}
    residues = [r for r, _ in tables["rscc"][2]]
    columns = {name: dict(tables[name][2]) for name in SCORES}
    header = f"{'chain':>5} {'residue':>8} {'name':>5}" + "".join(f"{name:>10}" for name in SCORES)
    print(header, file=out)
    print("-" * len(header), file=out)
    for residue in residues:
        name, number, chain, insert_code = residue
        cells = "".join(f"{columns[s].get(residue, math.nan):10.3f}" for s in SCORES)
        print(f"{chain:>5} {str(number) + insert_code.strip():>8} {name:>5}{cells}", file=out)
    print("-" * len(header), file=out)
    print(f"{'overall':>20}" + "".join(f"{tables[s][0]:10.3f}" for s in SCORES), file=out)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("model", nargs="?", default=DATA / "structures" / "1aki.pdb", type=Path,
                        help="PDB file (default data/structures/1aki.pdb)")
    parser.add_argument("--resolution", type=float, default=2.0, help="d_min in Å (default 2.0)")
    parser.add_argument("--noise", type=float, default=0.3,
                        help="noise of the observed map, in map standard deviations (default 0.3)")
    parser.add_argument("--spacing", type=float, default=0.5, help="grid spacing in Å (default 0.5)")
    parser.add_argument("--displace", metavar="FIRST-LAST", default=None,
                        help="residues that sit 1.5 Å away in the observed map")
    args = parser.parse_args(argv)
    displaced = ()
    if args.displace:
        first, _, last = args.displace.partition("-")
        displaced = range(int(first), int(last or first) + 1)
    register_classes()

    model = read_pdb(args.model, waters=False)
    bonds = add_distance_bonds(model.mol)
    print(f"{args.model.name}: {model.mol.NumAtoms()} atoms without waters, {bonds} bonds by distance, "
          f"cell {' '.join(f'{v:g}' for v in model.cell)}, {model.space_group}")
    observed = observed_map(args.model, box_grid(model.mol, args.spacing), args.resolution, args.noise,
                            displaced=displaced)
    print(f"observed map: gemmi's model density at {args.resolution:g} Å plus noise, "
          f"{observed.GetXDim()} x {observed.GetYDim()} x {observed.GetZDim()} points at {args.spacing:g} Å")
    if displaced:
        print(f"              residues {displaced[0]} to {displaced[-1]} displaced by 1.5 Å")
    calculated = calculated_map(model.mol, model.cell, model.space_group, observed, args.resolution)
    print("calculated map: quorvelan DensityCalculator without bulk solvent, same grid")
    print()
    print_table(score_all(model.mol, observed, calculated, args.resolution))


if __name__ == "__main__":
    main()
