"""Test stand-in for the cheminformatics toolkit's Python packages.

Only what quorvelan's tests need: molecules, atoms, bonds, residue records
and atom predicates in ``openeye.oechem``, scalar grids in ``openeye.oegrid``.
"""
