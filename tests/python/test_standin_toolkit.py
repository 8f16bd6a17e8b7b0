"""The toolkit stand-in's Python packages, built at both wrapper runtime
versions, offer the molecule, residue, predicate and grid API that the other
tests use, and read back what was built through them."""
import gc
import sys

import pytest


def exercise_standin():
    """Builds a molecule, residue records, predicates and grids through
    openeye.oechem / openeye.oegrid and returns what reads back, as plain data."""
    from openeye import oechem, oegrid

    out = {}
    mol = oechem.OEGraphMol()
    out["mol_is_molbase"] = isinstance(mol, oechem.OEMolBase)
    c, o, h = mol.NewAtom(6), mol.NewAtom(8), mol.NewAtom(1)
    o.SetFormalCharge(-1)
    mol.NewBond(c, o)
    mol.NewBond(c, h)
    mol.SetCoords(c, (1.0, -2.5, 0.1))
    mol.SetCoords(o, [3, 4, 5])
    out["atoms"] = [(a.GetIdx(), a.GetAtomicNum(), a.GetFormalCharge()) for a in mol.GetAtoms()]
    out["coords"] = [list(mol.GetCoords(a)) for a in (c, o, h)]
    out["neighbours"] = [b.GetNbr(c).GetIdx() for b in c.GetBonds()]
    out["bond_ends"] = [(b.GetBgn().GetIdx(), b.GetEnd().GetIdx()) for b in o.GetBonds()]

    res = oechem.OEResidue()
    res.SetName("ALA")
    res.SetResidueNumber(-42)
    res.SetChainID("AB")
    res.SetInsertCode("C")
    res.SetBFactor(33.5)
    res.SetOccupancy(0.5)
    out["residue_set"] = oechem.OEAtomSetResidue(c, res)
    res.SetName("GLY")  # the atom keeps its own copy
    read = [oechem.OEAtomGetResidue(a) for a in (c, o)]
    out["residues"] = [(r.GetName(), r.GetResidueNumber(), r.GetChainID(), r.GetInsertCode(),
                        r.GetBFactor(), r.GetOccupancy()) for r in read]

    preds = [oechem.OEIsHeavy(), oechem.OEHasAtomicNum(8), oechem.OEHasResidueNumber(-42),
             oechem.OEHasAtomIdx(2), oechem.OENotAtom(oechem.OEIsHeavy())]
    out["preds_are_atom_preds"] = all(isinstance(p, oechem.OEUnaryAtomPred) for p in preds)
    out["pred_results"] = [[bool(p(a)) for a in (c, o, h)] for p in preds]

    out["radii_before"] = [a.GetRadius() for a in mol.GetAtoms()]
    oechem.OEAssignRadii(mol)
    out["radii"] = [a.GetRadius() for a in mol.GetAtoms()]
    h.SetRadius(0.25)
    out["set_radius"] = h.GetRadius()

    out["deleted"] = mol.DeleteAtom(h)
    out["after_delete"] = (mol.NumAtoms(), [a.GetIdx() for a in mol.GetAtoms()],
                           [b.GetNbr(c).GetIdx() for b in c.GetBonds()], h.GetIdx())

    empty = oegrid.OEScalarGrid()
    out["empty_grid"] = (empty.GetSize(), empty.GetValues(), empty.thisown)
    grid = oegrid.OEScalarGrid(3, 2, 2, 1.0, 2.0, 3.0, 0.5)
    grid.SetValues(range(12))
    grid.SetValue(2, 1, 1, -1.5)
    out["grid_geometry"] = (grid.GetXDim(), grid.GetYDim(), grid.GetZDim(), grid.GetSize(),
                            grid.GetSpacing(), grid.GetXMid(), grid.GetYMid(), grid.GetZMid(),
                            grid.GetXMin(), grid.GetXMax(), grid.GetYMin(), grid.GetYMax(),
                            grid.GetZMin(), grid.GetZMax())
    out["grid_values"] = grid.GetValues()
    out["grid_points"] = [grid.GetValue(1, 0, 0), grid.GetValue(0, 1, 0), grid.GetValue(0, 0, 1)]
    errors = []
    for bad in ([1.0] * 11, ["x"] * 12, 5):
        try:
            grid.SetValues(bad)
        except (ValueError, TypeError) as e:
            errors.append(type(e).__name__)
    out["bad_values_refused"] = errors
    out["values_unchanged"] = grid.GetValues() == out["grid_values"]
    try:
        oegrid.OEScalarGrid(100000, 100000, 100000, 0, 0, 0, 1)
    except ValueError:
        out["oversize_grid"] = "ValueError"
    out["has_this"] = hasattr(grid, "this") and hasattr(mol, "this")
    out["runtime"] = [m for m in sys.modules if m.startswith("swig_runtime_data")]
    return out


EXPECTED = {
    "mol_is_molbase": True,
    "atoms": [[0, 6, 0], [1, 8, -1], [2, 1, 0]],
    "coords": [[1.0, -2.5, 0.10000000149011612], [3.0, 4.0, 5.0], [0.0, 0.0, 0.0]],
    "neighbours": [1, 2],
    "bond_ends": [[0, 1]],
    "residue_set": True,
    "residues": [["ALA", -42, "AB", "C", 33.5, 0.5], ["UNL", 1, " ", " ", 20.0, 1.0]],
    "preds_are_atom_preds": True,
    "pred_results": [[True, True, False], [False, True, False], [True, False, False],
                     [False, False, True], [False, False, True]],
    "radii_before": [0.0, 0.0, 0.0],
    "radii": [1.7, 1.52, 1.2],
    "set_radius": 0.25,
    "deleted": True,
    "after_delete": [2, [0, 1], [1], 2],
    "empty_grid": [0, [], True],
    "grid_geometry": [3, 2, 2, 12, 0.5, 1.0, 2.0, 3.0, 0.25, 1.75, 1.5, 2.5, 2.5, 3.5],
    "grid_values": [0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, -1.5],
    "grid_points": [1.0, 3.0, 6.0],
    "bad_values_refused": ["ValueError", "TypeError", "TypeError"],
    "values_unchanged": True,
    "oversize_grid": "ValueError",
    "has_this": True,
}


def as_json(data):
    """Tuples read back as lists, as they do after a trip through JSON."""
    if isinstance(data, (list, tuple)):
        return [as_json(x) for x in data]
    if isinstance(data, dict):
        return {k: as_json(v) for k, v in data.items()}
    return data


def test_runtime5_standin_reads_back_what_was_built():
    out = as_json(exercise_standin())
    assert out.pop("runtime") == ["swig_runtime_data5"]
    assert out == EXPECTED


def test_runtime4_standin_reads_back_what_was_built(run_with_v4):
    out = run_with_v4(
        "import json, openeye, test_standin_toolkit as t\n"
        "out = t.exercise_standin()\n"
        "out['package'] = openeye.__file__\n"
        "print(json.dumps(out))\n")
    assert "toolkit-v4" in out.pop("package")
    assert out.pop("runtime") == ["swig_runtime_data4"]
    assert out == EXPECTED


def test_handles_keep_their_molecule_alive():
    from openeye import oechem

    def first_atom_of_new_molecule():
        mol = oechem.OEGraphMol()
        a, b = mol.NewAtom(6), mol.NewAtom(7)
        mol.NewBond(a, b)
        mol.SetCoords(b, (1.0, 2.0, 3.0))
        return a

    atom = first_atom_of_new_molecule()
    gc.collect()
    bond = atom.GetBonds()[0]
    del atom
    gc.collect()
    nbr = bond.GetEnd()
    assert nbr.GetAtomicNum() == 7
    assert nbr._parent.GetCoords(nbr) == (1.0, 2.0, 3.0)
    assert nbr == bond.GetNbr(bond.GetBgn()) and hash(nbr) == hash(bond.GetEnd())


def test_refused_arguments_raise_instead_of_crashing():
    from openeye import oechem, oegrid

    mol, other = oechem.OEGraphMol(), oechem.OEGraphMol()
    a, b = mol.NewAtom(6), other.NewAtom(6)
    assert mol.NewBond(a, b) is None
    assert mol.SetCoords(b, (1, 2, 3)) is False
    assert mol.GetCoords(b) == (0.0, 0.0, 0.0)
    assert mol.GetCoords(None) == (0.0, 0.0, 0.0)
    assert oechem.OEAtomGetResidue(None).GetName() == "UNL"
    # A null reference is a TypeError at runtime 5 and a ValueError at runtime 4.
    with pytest.raises((TypeError, ValueError), match="invalid null reference"):
        oechem.OEIsHeavy()(None)
    for cls in (oechem.OEUnaryAtomPred, oechem.OEMolBase, oechem.OEAtomBase):
        with pytest.raises(AttributeError, match="No constructor defined"):
            cls()
    with pytest.raises(OverflowError):
        oechem.OEHasAtomicNum(-1)
    with pytest.raises(TypeError, match="overloaded function 'new_OEScalarGrid'"):
        oegrid.OEScalarGrid(-1, 1, 1, 0, 0, 0, 1)
