"""Every entry of the method table, called with awkward arguments in a fresh
interpreter (method_table_fuzz.py), either returns or raises one of the
module's exception classes with a text; the interpreter survives, and no
native object is dropped without being destroyed."""
import json
import os

import pytest
import re
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
# Owned results that point at shared static storage (the allocators of
# get_allocator): releasing them frees nothing, so the runtime's notice is
# all that happens.
NOTHING_TO_FREE = re.compile(r"std::allocator< ")


def test_every_entry_survives_awkward_arguments():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([str(HERE)] + [p for p in sys.path if p and os.path.isdir(p)])
    proc = subprocess.run([sys.executable, str(HERE / "method_table_fuzz.py"), "--seconds", "60"],
                          env=env, capture_output=True, text=True, timeout=900)
    assert proc.returncode == 0, f"the fuzzing interpreter died ({proc.returncode}):\n{proc.stderr[-6000:]}"
    lines = proc.stdout.splitlines()
    report = json.loads(lines[-1])
    leaks = sorted({line for line in lines[:-1] if "detected a memory leak" in line
                    and not NOTHING_TO_FREE.search(line)})
    print(f"{report['calls']} calls in {report['rounds']} rounds, {report['seconds']} s; "
          f"{report['skipped']} giant requests not made")
    assert report["entries"] == 443 and report["least_called"] >= 20, report
    assert not report["faults"], json.dumps(report["faults"], indent=1)
    assert not leaks, "\n".join(leaks)
    assert proc.stderr == ""


def test_objects_only_named_like_pointer_objects_are_refused():
    import _quorvelan as Q
    from method_table_fuzz import NamedLikePointer, NamedLikePointer5, molecule
    from openeye import oegrid

    for impostor in (NamedLikePointer5(), NamedLikePointer()):
        with pytest.raises(TypeError, match="^in method 'UnitCell_Volume', argument 1 of type "):
            Q.UnitCell_Volume(impostor)
    # A toolkit object whose `this` is such an object is no toolkit object.
    mol, grid = molecule(), oegrid.OEScalarGrid(2, 2, 2, 0.0, 0.0, 0.0, 1.0)
    mol.this, grid.this = NamedLikePointer(), NamedLikePointer()
    with pytest.raises(TypeError, match="^Expected OEScalarGrid-derived object.$"):
        Q.get_grid_params(grid)
    with pytest.raises(TypeError, match="^Expected OEMolBase-derived object.$"):
        Q.wrap_and_pad_grid(oegrid.OEScalarGrid(2, 2, 2, 0.0, 0.0, 0.0, 1.0), mol, 1.0, 1.0, 1.0)
