"""Demo of quorvelan on the bundled structures (placeholder).

For now it only checks that the module and the toolkit stand-in import.
"""
import _quorvelan
from openeye import oechem, oegrid

print(f"imported {_quorvelan.__name__}, stand-in {oechem.__name__} and {oegrid.__name__}")
print("The demo is not ready yet: the scores and the density calculator are not "
      "callable from Python yet.")
