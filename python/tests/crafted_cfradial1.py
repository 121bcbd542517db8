"""CfRadial1 inputs crafted for the memory tests, written through the netCDF library the module itself uses: small
netCDF-4 files whose dimensions claim far more values than they hold, their variables' chunks never written (which
costs the file no byte; a reader sees fill values)."""

import ctypes
import ctypes.util

NC_NETCDF4 = 0x1000
NC_GLOBAL = -1
NC_INT = 4
NC_FLOAT = 5
NC_DOUBLE = 6
NC_STRING = 12

_library = None


def _netcdf():
    global _library
    if _library is None:
        _library = ctypes.CDLL(ctypes.util.find_library("netcdf"))
    return _library


class Writer:
    """One netCDF-4 file being defined; `close()` finishes it."""

    def __init__(self, path):
        self.lib = _netcdf()
        ncid = ctypes.c_int()
        self.check(self.lib.nc_create(str(path).encode(), NC_NETCDF4, ctypes.byref(ncid)))
        self.ncid = ncid.value

    def check(self, status):
        if status != 0:
            raise OSError(self.lib.nc_strerror(status))

    def dim(self, name, length):
        dimid = ctypes.c_int()
        self.check(self.lib.nc_def_dim(self.ncid, name.encode(), ctypes.c_size_t(length), ctypes.byref(dimid)))
        return dimid.value

    def var(self, name, kind, dims):
        varid = ctypes.c_int()
        ids = (ctypes.c_int * max(len(dims), 1))(*dims)
        self.check(self.lib.nc_def_var(self.ncid, name.encode(), kind, len(dims), ids, ctypes.byref(varid)))
        return varid.value

    def chunks(self, varid, sizes):
        sizes = (ctypes.c_size_t * len(sizes))(*sizes)
        self.check(self.lib.nc_def_var_chunking(self.ncid, varid, 0, sizes))

    def fill(self, varid, value):
        """Sets the fill value that the variable's unwritten entries read as (a ctypes value of its type)."""
        self.check(self.lib.nc_def_var_fill(self.ncid, varid, 0, ctypes.byref(value)))

    def floats_at(self, varid, start, values):
        start, count = (ctypes.c_size_t * 1)(start), (ctypes.c_size_t * 1)(len(values))
        self.check(self.lib.nc_put_vara_float(self.ncid, varid, start, count, (ctypes.c_float * len(values))(*values)))

    def text(self, varid, name, value):
        data = value.encode()
        self.check(self.lib.nc_put_att_text(self.ncid, varid, name.encode(), ctypes.c_size_t(len(data)), data))

    def ints(self, varid, values):
        self.check(self.lib.nc_put_var_int(self.ncid, varid, (ctypes.c_int * len(values))(*values)))

    def doubles(self, varid, values):
        self.check(self.lib.nc_put_var_double(self.ncid, varid, (ctypes.c_double * len(values))(*values)))

    def strings(self, varid, values):
        data = (ctypes.c_char_p * len(values))(*(value.encode() for value in values))
        self.check(self.lib.nc_put_var_string(self.ncid, varid, data))

    def close(self):
        self.check(self.lib.nc_close(self.ncid))


def site(path):
    """A new file holding what every volume has: its time coverage and the radar's position."""
    w = Writer(path)
    w.text(NC_GLOBAL, "time_coverage_start", "2020-01-01T00:00:00Z")
    w.text(NC_GLOBAL, "time_coverage_end", "2020-01-01T00:01:00Z")
    for name in ("latitude", "longitude", "altitude"):
        w.doubles(w.var(name, NC_DOUBLE, []), [1.0])
    return w


def volume(path, sweeps, rays, gates, layout=None, moments=0):
    """A volume of `sweeps` sweeps over `rays` rays of `gates` gates. With `layout` (a list of (first ray, last ray)
    per sweep) the sweep variables are written, else left unwritten; the ray variables (time, azimuth, elevation,
    range) are never written, and neither are the `moments` two-dimensional moments."""
    w = site(path)
    sweep, time, range_ = w.dim("sweep", sweeps), w.dim("time", rays), w.dim("range", gates)
    starts, ends = w.var("sweep_start_ray_index", NC_INT, [sweep]), w.var("sweep_end_ray_index", NC_INT, [sweep])
    numbers, angles = w.var("sweep_number", NC_INT, [sweep]), w.var("fixed_angle", NC_FLOAT, [sweep])
    modes = w.var("sweep_mode", NC_STRING, [sweep])
    for name, kind in (("time", NC_DOUBLE), ("azimuth", NC_FLOAT), ("elevation", NC_FLOAT)):
        w.var(name, kind, [time])
    w.var("range", NC_FLOAT, [range_])
    for m in range(moments):
        w.var(f"M{m}", NC_FLOAT, [time, range_])
    if layout is not None:
        w.ints(starts, [first for first, _ in layout])
        w.ints(ends, [last for _, last in layout])
        w.ints(numbers, list(range(sweeps)))
        w.doubles(angles, [0.5] * sweeps)
        w.strings(modes, ["ppi"] * sweeps)
    w.close()


def ragged_far_apart(path, points):
    """One sweep of two rays of one gate each, stored ragged along `points` points: the first ray's gate, 7, at point
    0, the second's, 8, at the last point; the points between them, in chunks of 1024, are never written."""
    w = site(path)
    sweep, time, range_, n_points = w.dim("sweep", 1), w.dim("time", 2), w.dim("range", 1), w.dim("n_points", points)
    for name, values in (("sweep_start_ray_index", [0]), ("sweep_end_ray_index", [1]), ("sweep_number", [0])):
        w.ints(w.var(name, NC_INT, [sweep]), values)
    w.doubles(w.var("fixed_angle", NC_FLOAT, [sweep]), [0.5])
    w.strings(w.var("sweep_mode", NC_STRING, [sweep]), ["ppi"])
    for name, kind in (("time", NC_DOUBLE), ("azimuth", NC_FLOAT), ("elevation", NC_FLOAT)):
        w.doubles(w.var(name, kind, [time]), [0.0, 1.0])
    w.doubles(w.var("range", NC_FLOAT, [range_]), [100.0])
    w.ints(w.var("ray_start_index", NC_INT, [time]), [0, points - 1])
    w.ints(w.var("ray_n_gates", NC_INT, [time]), [1, 1])
    dbz = w.var("DBZ", NC_FLOAT, [n_points])
    w.chunks(dbz, [1024])
    w.floats_at(dbz, 0, [7.0])
    w.floats_at(dbz, points - 1, [8.0])
    w.close()


def sweeps_on_ray_0(path, sweeps, attribute_bytes):
    """`sweeps` sweeps of the one ray of one gate, the ray and its moment written once: the sweep variables are
    never written and read as their fill values (start and end ray 0, number 0, fixed angle 0.5), which costs the
    file no byte. The moment's `units`, `standard_name` and `long_name` are `attribute_bytes` long each."""
    w = site(path)
    sweep, time, range_ = w.dim("sweep", sweeps), w.dim("time", 1), w.dim("range", 1)
    for name, kind, fill in (("sweep_start_ray_index", NC_INT, ctypes.c_int(0)),
                             ("sweep_end_ray_index", NC_INT, ctypes.c_int(0)),
                             ("sweep_number", NC_INT, ctypes.c_int(0)), ("fixed_angle", NC_FLOAT, ctypes.c_float(0.5))):
        w.fill(w.var(name, kind, [sweep]), fill)
    w.var("sweep_mode", NC_STRING, [sweep])
    for name, kind in (("time", NC_DOUBLE), ("azimuth", NC_FLOAT), ("elevation", NC_FLOAT)):
        w.doubles(w.var(name, kind, [time]), [0.0])
    w.doubles(w.var("range", NC_FLOAT, [range_]), [100.0])
    dbz = w.var("DBZ", NC_FLOAT, [time, range_])
    for name in ("units", "standard_name", "long_name"):
        w.text(dbz, name, name[0] * attribute_bytes)
    w.doubles(dbz, [7.0])
    w.close()
