"""One reader's view of one volume, written to and read back from an .npz file.

Each side of the cross-check runs in its own environment and leaves one such file per
case; the comparison reads them back with nothing but NumPy. A sweep holds its rays in
the order the reader returned them, float32 azimuth/elevation/range, float64 absolute
ray times (seconds since 1970-01-01 UTC) and float32 moment grids keyed by ODIM name,
NaN where the reader reports no value.
"""

import json

import numpy as np

COORDINATES = ("azimuth", "elevation", "time", "range")

# Level II moment names as the peers spell them, to the ODIM names this module uses.
ODIM_NAMES = {"REF": "DBZH", "VEL": "VRADH", "SW": "WRADH", "ZDR": "ZDR",
              "PHI": "PHIDP", "RHO": "RHOHV", "CFP": "CCORH"}


def as_text(value):
    """A peer's name or mode as text (several keep bytes, or arrays of characters); None
    stays None."""
    if value is None:
        return None
    if isinstance(value, np.ndarray) and value.dtype.kind == "S" and value.ndim == 1:
        value = b"".join(np.ma.filled(value, b"").tolist())
    if isinstance(value, np.ndarray) and value.ndim == 0:
        value = value.item()
    return value.decode("ascii", "replace") if isinstance(value, bytes) else str(value)


def save(path, sweeps, info):
    """Write sweeps (dicts: number, the four coordinates, moments, notes) and info (a dict)."""
    arrays = {}
    described = []
    for i, sweep in enumerate(sweeps):
        for key in COORDINATES:
            arrays[f"{i}.{key}"] = sweep[key]
        for name, grid in sweep["moments"].items():
            arrays[f"{i}.m.{name}"] = grid
        described.append({"number": int(sweep["number"]), "moments": sorted(sweep["moments"]),
                          "notes": sweep.get("notes", {})})
    arrays["info"] = np.array(json.dumps({**info, "sweeps": described}))
    np.savez(path, **arrays)


def load(path):
    """Read back what save wrote: (sweeps, info), sweeps in the same shape as given."""
    with np.load(path) as archive:
        info = json.loads(str(archive["info"]))
        sweeps = []
        for i, described in enumerate(info["sweeps"]):
            sweep = {key: archive[f"{i}.{key}"] for key in COORDINATES}
            sweep["moments"] = {name: archive[f"{i}.m.{name}"] for name in described["moments"]}
            sweep["number"] = described["number"]
            sweep["notes"] = described["notes"]
            sweeps.append(sweep)
    return sweeps, info


def case_file(out_dir, reader, case_name):
    """Where reader's dump of a case lives: one flat file name per case."""
    return out_dir / f"{case_name.replace('/', '__')}.{reader}.npz"


def dump(out_dir, reader, case_name, view, *args):
    """Writes view(*args), a (sweeps, info) pair, as reader's dump of a case. A reader that
    refuses the input is dumped with its error: a result to compare, not a crash."""
    try:
        sweeps, info = view(*args)
        info["error"] = None
    except Exception as error:
        sweeps, info = [], {"error": f"{type(error).__name__}: {error}"}
    save(case_file(out_dir, reader, case_name), sweeps, {**info, "reader": reader, "case": case_name})
