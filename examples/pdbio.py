"""Reading a PDB file into a toolkit molecule.

The coordinate section only: first model, first alternate location of each
atom, residue records (name, number, chain, insertion code, B-factor,
occupancy), element, formal charge and coordinates, in file order, and the
CRYST1 cell with its space group. Waters can be left out. Bonds are not read from the file;
``add_distance_bonds`` connects heavy atoms by distance instead.

Used by the demo and by the tests (which put this folder on ``sys.path``).
"""
from dataclasses import dataclass, field

import numpy as np
from openeye import oechem

ELEMENTS = (
    "H HE LI BE B C N O F NE NA MG AL SI P S CL AR K CA SC TI V CR MN FE CO NI CU ZN "
    "GA GE AS SE BR KR RB SR Y ZR NB MO TC RU RH PD AG CD IN SN SB TE I XE CS BA LA CE "
    "PR ND PM SM EU GD TB DY HO ER TM YB LU HF TA W RE OS IR PT AU HG TL PB BI PO AT RN "
    "FR RA AC TH PA U NP PU AM CM BK CF").split()


@dataclass
class PdbModel:
    mol: object
    cell: tuple = (0.0, 0.0, 0.0, 90.0, 90.0, 90.0)  # a, b, c, alpha, beta, gamma
    space_group: str = ""
    coords: list = field(default_factory=list)  # (x, y, z) per atom, file order


def atomic_number(symbol):
    """Atomic number of an element symbol (either case; D is hydrogen), 0 if unknown."""
    symbol = symbol.upper()
    if symbol == "D":
        return 1
    return ELEMENTS.index(symbol) + 1 if symbol in ELEMENTS else 0


def _field(line, first, length):
    return line[first:first + length].strip()


def _number(text, default=0.0):
    return float(text) if text else default


WATERS = ("HOH", "WAT", "DOD")


def read_pdb(path, waters=True):
    """The model of the PDB file at `path` as a new toolkit molecule; without
    its water molecules when `waters` is false."""
    model = PdbModel(mol=oechem.OEGraphMol())
    with open(path) as f:
        for line in f:
            line = line.rstrip("\r\n")
            record = _field(line, 0, 6)
            if record == "ENDMDL":
                break
            if record == "CRYST1":
                model.cell = tuple(_number(_field(line, 6 + 9 * i, 9)) for i in range(3)) + tuple(
                    _number(_field(line, 33 + 7 * i, 7)) for i in range(3))
                model.space_group = _field(line, 55, 11)
                continue
            if record not in ("ATOM", "HETATM"):
                continue
            altloc = line[16] if len(line) > 16 else " "
            if altloc not in (" ", "A") or (not waters and _field(line, 17, 3) in WATERS):
                continue
            element = _field(line, 76, 2)
            if not element:  # old files: the element is the atom name's leading letter
                element = _field(line, 12, 4).lstrip("0123456789")[:1]
            atom = model.mol.NewAtom(atomic_number(element))
            charge = _field(line, 78, 2)
            if len(charge) == 2 and charge[0].isdigit():
                atom.SetFormalCharge(-int(charge[0]) if charge[1] == "-" else int(charge[0]))
            xyz = tuple(_number(_field(line, 30 + 8 * i, 8)) for i in range(3))
            model.mol.SetCoords(atom, xyz)
            model.coords.append(xyz)
            res = oechem.OEResidue()
            res.SetName(_field(line, 17, 3))
            res.SetResidueNumber(int(_field(line, 22, 4) or 0))
            res.SetChainID(line[21] if len(line) > 21 else " ")
            res.SetInsertCode(line[26] if len(line) > 26 else " ")
            occupancy, bfactor = _field(line, 54, 6), _field(line, 60, 6)
            if occupancy:
                res.SetOccupancy(float(occupancy))
            if bfactor:
                res.SetBFactor(float(bfactor))
            oechem.OEAtomSetResidue(atom, res)
    return model


def add_distance_bonds(mol, cutoff=1.9, sulfur_cutoff=2.2):
    """Bonds every pair of non-hydrogen atoms closer than `cutoff` Å
    (`sulfur_cutoff` when either is a sulfur). Returns the number of bonds."""
    atoms = [a for a in mol.GetAtoms() if a.GetAtomicNum() != 1]
    if not atoms:
        return 0
    xyz = np.array([mol.GetCoords(a) for a in atoms])
    sulfur = np.array([a.GetAtomicNum() == 16 for a in atoms])
    count = 0
    for i in range(len(atoms) - 1):
        d2 = ((xyz[i + 1:] - xyz[i]) ** 2).sum(axis=1)
        limit = np.where(sulfur[i] | sulfur[i + 1:], sulfur_cutoff, cutoff)
        for j in np.nonzero(d2 < limit * limit)[0]:
            mol.NewBond(atoms[i], atoms[i + 1 + j])
            count += 1
    return count
