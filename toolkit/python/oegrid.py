"""Single-precision scalar grids."""
from .oetoolkit import OEScalarGrid

__all__ = ["OEScalarGrid"]
