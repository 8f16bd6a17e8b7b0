"""Molecules, atoms, bonds, residue records, atom predicates and radii."""
from .oetoolkit import (
    OEAssignRadii,
    OEAtomBase,
    OEAtomGetResidue,
    OEAtomSetResidue,
    OEBondBase,
    OEGraphMol,
    OEHasAtomicNum,
    OEHasAtomIdx,
    OEHasResidueNumber,
    OEIsHeavy,
    OEMolBase,
    OENotAtom,
    OEResidue,
    OEUnaryAtomPred,
)

__all__ = [
    "OEAssignRadii",
    "OEAtomBase",
    "OEAtomGetResidue",
    "OEAtomSetResidue",
    "OEBondBase",
    "OEGraphMol",
    "OEHasAtomicNum",
    "OEHasAtomIdx",
    "OEHasResidueNumber",
    "OEIsHeavy",
    "OEMolBase",
    "OENotAtom",
    "OEResidue",
    "OEUnaryAtomPred",
]
