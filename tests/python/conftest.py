"""What the Python tests share: where the runtime-4 stand-in lives, and a way
to run code in a separate interpreter that imports it instead of the
runtime-5 stand-in installed beside _quorvelan."""
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
# ./run test builds it here; a helper's own build tree may point elsewhere.
V4_PYTHON = Path(os.environ.get("QUORVELAN_V4_PYTHON", REPO / "build" / "toolkit-v4" / "python"))


@pytest.fixture(scope="session")
def v4_python_path():
    """The folder whose openeye package is the runtime-4 stand-in."""
    if not (V4_PYTHON / "openeye" / "oechem.py").is_file():
        pytest.fail(f"runtime-4 stand-in not built at {V4_PYTHON} (./run test builds it)")
    return V4_PYTHON


@pytest.fixture(scope="session")
def run_with_v4(v4_python_path):
    """run_with_v4(code) runs `code` in a new interpreter whose `openeye` is
    the runtime-4 stand-in and returns what the code printed as JSON on its
    last line."""

    def run(code):
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(
            [str(v4_python_path)] + [p for p in sys.path if p and os.path.isdir(p)])
        proc = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True,
                              text=True, timeout=300)
        if proc.returncode != 0:
            pytest.fail(f"runtime-4 process failed ({proc.returncode}):\n{proc.stderr}")
        return json.loads(proc.stdout.strip().splitlines()[-1])

    return run
