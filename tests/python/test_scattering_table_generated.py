"""The compiled scattering-factor table is generated from
data/scattering_factors.csv; the committed header must be what the generator
makes of the CSV today."""
from pathlib import Path
import subprocess
import sys

GENERATOR = Path(__file__).resolve().parents[2] / "src" / "core" / "gen_scattering_table.py"


def test_committed_table_is_generated_from_the_csv():
    result = subprocess.run([sys.executable, str(GENERATOR), "--check"], capture_output=True, text=True)
    assert result.returncode == 0, result.stderr
