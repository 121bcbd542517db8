"""The peer cross-check finds the faults it exists for: small synthetic dumps, one with each
planted fault, must come out UNEXPLAINED under the causes of every format, and the same
dumps without the fault (or with the peer's rays in another order) must come out clean.
Needs only NumPy: the compare code of bench/crosscheck runs on dumps built here."""

import copy
import functools
import pathlib
import sys
import tempfile

import numpy as np
import pytest

import _vorlan
import crafted_cfradial1

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench" / "crosscheck"))

import causes  # noqa: E402
import cfradial1_explanations  # noqa: E402
import compare  # noqa: E402
import matching  # noqa: E402
import sigmet_explanations  # noqa: E402

RAYS, GATES = 12, 16
FIRST_GATE_M, GATE_M = 2125.0, 250.0
SITE = (35.25, -97.5, 370.0)
INT_FILL = np.float32(-2147483647)  # netCDF's default int fill

LEVEL2_SCALES = {"DBZH": [2.0, 66.0], "VRADH": [2.0, 129.0]}  # code = value x scale + offset


def _level2_sweep(number, elevation_deg):
    """What a legacy file holds for a sweep of _sweep, as the input dump gives it: each moment
    on every radial, on the sweep's axis, and a last radial that does not end the elevation."""
    return {"number": number, "radials": RAYS, "moment_radials": {"DBZH": RAYS, "VRADH": RAYS, "WRADH": RAYS},
            "first_elevation": elevation_deg, "ends": False,
            "geometry": {name: [[FIRST_GATE_M, GATE_M, GATES]] for name in LEVEL2_SCALES},
            "scales": {name: [scale] for name, scale in LEVEL2_SCALES.items()}}


# Each format's causes, the way its peers describe gates (Level II: each moment's own
# geometry; SIGMET and CfRadial1: gates by number) and the facts that arm its causes'
# conditions (a legacy volume, extended headers, an int32 moment without fill, ...), so a
# planted fault meets every cause of its format with the door open.
FORMATS = {
    "level2": (compare.KNOWN, GATE_M, {"legacy": True, "pattern_cuts": 0},
               {"volume_header": False, "legacy": True,
                "radial_sweeps": [_level2_sweep(1, 0.5), _level2_sweep(2, 1.5)]}),
    "sigmet": (sigmet_explanations.EXPLANATIONS, 0.0, {},
               {"extended_headers": True, "product_ground_height_m": 100, "height_site_m": 100,
                "height_radar_m": 20, "altitude_radar_cm": 12000, "first_bin_range_cm": 212500,
                "last_bin_range_cm": 612500, "number_bins": GATES, "step_output_cm": 25000}),
    "cfradial1": (cfradial1_explanations.EXPLANATIONS, 0.0, {},
                  {"time_units": "seconds since 2020-02-05 10:08:25 0:00",
                   "variables": {"DBZH": {"dtype": "<i4", "has_fill": False, "scale_factor": 1.0,
                                          "add_offset": 0.0}},
                   "sweep_end_ray_index": [399], "time_rays": 40}),
}


def _sweep_of(number, azimuth, elevation, time, gates, rhi):
    """A sweep of the given rays, with a reflectivity grid on 0.5 dB steps (some gates
    empty) and a velocity grid, both differing from ray to ray."""
    k = np.arange(time.size)
    dbzh = (-10.0 + 0.5 * ((k[:, None] * 7 + np.arange(gates)[None, :] * 3) % 90)).astype(np.float32)
    dbzh[:, -3:] = np.nan
    vradh = (0.25 * (k[:, None] - np.arange(gates)[None, :])).astype(np.float32)
    return {"number": number, "azimuth": azimuth.astype(np.float32), "elevation": elevation.astype(np.float32),
            "time": time, "range": np.float32(FIRST_GATE_M + GATE_M * np.arange(gates)),
            "moments": {"DBZH": dbzh, "VRADH": vradh},
            "notes": {"fixed_angle": float(np.float32(elevation[0])),
                      "sweep_mode": "elevation_surveillance" if rhi else "azimuth_surveillance"}}


def _sweep(number, elevation_deg, step_deg, rhi=False):
    """A sweep of RAYS rays 30 degrees (PPI) or step_deg (RHI) apart, half a second apart."""
    k = np.arange(RAYS)
    azimuth = np.full(RAYS, 90.0) if rhi else 15.0 + 30.0 * k
    elevation = elevation_deg + step_deg * k if rhi else np.full(RAYS, elevation_deg)
    return _sweep_of(number, azimuth, elevation, 1.6e9 + 100.0 * number + 0.5 * k, GATES, rhi)


def _volume_of(sweeps):
    return sweeps, {"error": None, "site": list(SITE), "instrument_name": "KXYZ",
                    "sweeps": [{"number": s["number"]} for s in sweeps]}


def _volume(rhi=False):
    return _volume_of([_sweep(1, 0.5, 1.0, rhi), _sweep(2, 1.5, 1.0, rhi)])


def _peer_view(sweeps, info, gate_step, facts):
    """The same volume as a peer would dump it: its gate geometry in the notes, its facts in the info."""
    sweeps = copy.deepcopy(sweeps)
    for sweep in sweeps:
        sweep["notes"]["axes"] = {name: [FIRST_GATE_M, gate_step, sweep["range"].size] for name in sweep["moments"]}
    return sweeps, {**copy.deepcopy(info), **facts}


def _with_codes(sweeps):
    """The Level II moments' stored codes beside them, as xradar's dump has them."""
    for sweep in sweeps:
        for name, (scale, offset) in LEVEL2_SCALES.items():
            sweep["moments"][name + "~code"] = np.nan_to_num(sweep["moments"][name] * scale + offset)


def _rows(fmt, plant=None, rhi=False, peer="pyart", volume=None):
    """(field, cause key or None) of every difference row between our dump and the peer's.
    plant(ours, ours_info, theirs, theirs_info, reference) changes the dumps or the facts."""
    known, gate_step, peer_facts, reference = FORMATS[fmt]
    ours, ours_info = volume() if volume else _volume(rhi)
    theirs, theirs_info = _peer_view(ours, ours_info, gate_step, peer_facts)
    if fmt == "level2":
        _with_codes(theirs)
    reference = copy.deepcopy(reference)
    if plant:
        plant(ours, ours_info, theirs, theirs_info, reference)
    report = compare.Report()
    compare.compare_volume(report, ("synthetic", peer), ours, ours_info, theirs, theirs_info, reference)
    return [(row.field, getattr(causes.explain(row, known), "key", None)) for row in report.rows]


def _gate(side, ray, gate, value=None, by=0.0):
    """Sets (or moves by) one reflectivity gate of the first sweep, ours (0) or the peer's (2)."""
    def plant(*views):
        grid = views[side][0]["moments"]["DBZH"]
        grid[ray, gate] = grid[ray, gate] + by if value is None else value
    return plant


def _nudge(sweep, key, by, ray=None):
    """Moves one of our rays' coordinate (or the whole vector) by by."""
    def plant(ours, *_):
        if ray is None:
            ours[sweep][key] = ours[sweep][key] + by
        else:
            ours[sweep][key][ray] += by
    return plant


def _note(key, value, side=0):
    """Sets a note of the first sweep, ours (0) or the peer's (2)."""
    return lambda *views: views[side][0]["notes"].__setitem__(key, value)


def _facts(side, **values):
    """Sets entries of our info (1), the peer's (3) or the reference facts (4)."""
    return lambda *views: views[side].update(copy.deepcopy(values))


def _site(part, value):
    return lambda ours, ours_info, *_: ours_info["site"].__setitem__(part, value)


def _fill_left_as_data(ours, ours_info, theirs, *_):
    """A fill value reported as None: 70% of a sweep's gates keep the stored fill, the peer masks them."""
    mask = (np.arange(RAYS * GATES).reshape(RAYS, GATES) % 10) < 7
    ours[0]["moments"]["DBZH"][mask] = np.float32(-327.68)
    theirs[0]["moments"]["DBZH"][mask] = np.nan


def _reorder(order, side=2, sweeps=slice(None)):
    """Puts the rays of every sweep (or of the sweeps given) of the peer (2) or ours (0) in
    the given order; an order may leave a ray out or take one twice."""
    def plant(*views):
        for sweep in views[side][sweeps]:
            for key in ("azimuth", "elevation", "time"):
                sweep[key] = sweep[key][order]
            sweep["moments"] = {name: grid[order] for name, grid in sweep["moments"].items()}
    return plant


# Each planted fault: the field its row must name, and how it is planted into
# (ours, ours_info, theirs, theirs_info).
FAULTS = {
    "gate off by one step": ("DBZH", _gate(0, 3, 4, by=0.5)),
    "masked in _vorlan where the peer has data": ("DBZH", _gate(0, 2, 5, value=np.nan)),
    "masked in the peer where _vorlan has data": ("DBZH", _gate(2, 2, 5, value=np.nan)),
    "one ray's azimuth off by 0.2 degree": ("azimuth", _nudge(0, "azimuth", np.float32(0.2), ray=5)),
    "one ray's elevation off by 0.2 degree": ("elevation", _nudge(1, "elevation", np.float32(0.2), ray=4)),
    "a ray missing": ("rays", _reorder(np.delete(np.arange(RAYS), 7), side=0, sweeps=slice(1))),
    "a ray doubled": ("rays", _reorder(np.r_[np.arange(RAYS), 3], side=0)),
    "fixed angle off by 0.2 degree": ("fixed angle", _note("fixed_angle", 0.7)),
    "legacy fixed angle below every radial": ("fixed angle", _note("fixed_angle", 0.3955078125)),
    "range axis with a wrong step": ("range", _nudge(0, "range", np.float32(10.0) * np.arange(GATES, dtype=np.float32))),
    "range axis half a gate out": ("range", _nudge(1, "range", np.float32(GATE_M / 2))),
    "a sweep dropped": ("sweeps", lambda ours, *_: ours.pop()),
    "a fill value left as data": ("DBZH", _fill_left_as_data),
    "sweep mode": ("sweep mode", _note("sweep_mode", "sector")),
    "instrument name": ("instrument name", lambda ours, ours_info, *_: ours_info.__setitem__("instrument_name", "KXYA")),
    "site latitude off by 0.01 degree": ("site latitude", _site(0, 35.26)),
    "site altitude off by the tower height": ("site altitude", _site(2, 390.0)),
    "ray times a second late": ("time", _nudge(1, "time", 1.0)),
    "a moment only in the peer": ("VRADH", lambda ours, *_: ours[0]["moments"].pop("VRADH")),
    "the peer refuses a file _vorlan reads": ("read", _facts(3, error="OSError: refused")),
    "_vorlan refuses a file the peer reads": ("read", _facts(1, error="RuntimeError: refused")),
}


PEERS = [(fmt, peer) for fmt, peers in (("level2", ("pyart", "metpy", "xradar")), ("sigmet", ("pyart", "xradar")),
                                         ("cfradial1", ("pyart", "xradar"))) for peer in peers]


@pytest.mark.parametrize(("fmt", "peer"), PEERS)
@pytest.mark.parametrize("fault", sorted(FAULTS))
def test_planted_fault_is_unexplained(fmt, peer, fault):
    field, plant = FAULTS[fault]
    rows = _rows(fmt, plant, peer=peer)
    assert (field, None) in rows, rows


@pytest.mark.parametrize(("fmt", "peer"), PEERS)
@pytest.mark.parametrize("case", ["as dumped", "peer rays reversed", "peer rays shuffled", "RHI, peer rays reversed"])
def test_same_dumps_come_out_clean(fmt, peer, case):
    order = {"peer rays reversed": np.arange(RAYS)[::-1], "RHI, peer rays reversed": np.arange(RAYS)[::-1],
             "peer rays shuffled": np.random.default_rng(7).permutation(RAYS)}.get(case)
    plant = _reorder(order) if order is not None else None
    assert _rows(fmt, plant, rhi=case.startswith("RHI"), peer=peer) == []


def test_rays_matched_across_a_wrapped_rhi_and_another_sort_key():
    """An RHI from -0.5 degree up, one side with its angles wrapped into [0, 360) and sorted by
    them, the other by time: every ray still finds its own partner."""
    ours = _sweep(1, -0.5, 0.5, rhi=True)
    theirs = copy.deepcopy(ours)
    theirs["elevation"] = np.mod(theirs["elevation"], np.float32(360.0))
    order = np.argsort(theirs["elevation"], kind="stable")
    for key in ("azimuth", "elevation", "time"):
        theirs[key] = theirs[key][order]
    match = matching.match_rays(ours, theirs)
    assert np.array_equal(match.theirs, np.argsort(order)[match.ours])
    assert match.only_ours.size == 0 and match.only_theirs.size == 0 and not match.ambiguous


def _fine_rhi():
    """Two RHI sweeps (583 and 573 rays, 400 gates) at one azimuth with uneven elevation
    steps of 0.008 to 0.1 degree (median 0.099), about ten rays to a whole-second time."""
    rng = np.random.default_rng(3)
    sweeps = []
    for number, rays in ((1, 583), (2, 573)):
        steps = np.full(rays - 1, 0.099)
        uneven = rng.choice(rays - 1, size=rays // 5, replace=False)
        steps[uneven] = rng.uniform(0.008, 0.1, uneven.size)
        steps[uneven[:2]] = 0.008, 0.1
        elevation = 0.5 + np.r_[0.0, np.cumsum(steps)]
        time = np.floor(1.6e9 + 100.0 * number + 0.097 * np.arange(rays))
        sweeps.append(_sweep_of(number, np.full(rays, 90.0), elevation, time, 400, rhi=True))
    return _volume_of(sweeps)


def _jitter_peer_times(ours, ours_info, theirs, *_):
    """The peer's ray times up to 0.8 s later than ours, differently on every ray (its
    milliseconds against our whole seconds), most only a little: against the sweeps'
    medians the jitter then spans nearly all of its 0.8 s."""
    rng = np.random.default_rng(4)
    for sweep in theirs:
        sweep["time"] = sweep["time"] + 0.8 * rng.uniform(0.0, 1.0, sweep["time"].size) ** 3


def _swap_data(sweep, ray, other):
    """Swaps two of our rays' gates, their angles and times left in place."""
    def plant(ours, *_):
        for grid in ours[sweep]["moments"].values():
            grid[[ray, other]] = grid[[other, ray]]
    return plant


# Faults on the fine RHI (the field of the row each must raise), each on top of the jitter,
# at the finest step: rays 356 and 357 of the first sweep, 297 and 298 of the second.
FINE_RHI_FAULTS = {
    "as dumped": (None, lambda *views: None),
    "two rays' data swapped": ("DBZH", _swap_data(0, 356, 357)),
    "one ray dropped": ("rays", _reorder(np.delete(np.arange(583), 356), side=0, sweeps=slice(1))),
    "one elevation 0.05 degree off": ("elevation", _nudge(1, "elevation", np.float32(0.05), ray=297)),
    "one ray doubled": ("rays", _reorder(np.r_[np.arange(583), 356], side=0, sweeps=slice(1))),
}


@pytest.mark.parametrize("peer", ("pyart", "xradar"))
@pytest.mark.parametrize("fault", FINE_RHI_FAULTS)
def test_fine_rhi_with_peer_times_jittered(peer, fault):
    """Jittered times make no pairing ambiguous: the one row left without a fault is the
    time difference itself (its own cause), once per sweep."""
    field, plant = FINE_RHI_FAULTS[fault]
    rows = _rows("sigmet", _all(_jitter_peer_times, plant), peer=peer, volume=_fine_rhi)
    if field is None:
        assert rows == [("time", "S2"), ("time", "S2")]
    else:
        assert (field, None) in rows, rows


def test_rays_at_one_angle_told_apart_by_time_unless_it_ties():
    """Rays whose angles tie pair by time, half a second apart or a rotation apart (there
    even with the peer's angles a rounding off); rays alike in angles and time are an
    ambiguity, whichever is taken."""
    ours = {"azimuth": np.full(6, 90.0), "elevation": np.array([1.0, 1.0, 2.0, 2.0, 3.0, 3.0]),
            "time": np.array([10.0, 10.5, 0.0, 10.0, 20.0, 20.0])}
    theirs = {key: value[::-1].copy() for key, value in ours.items()}
    theirs["elevation"][2:4] += [1e-5, -1e-5]
    match = matching.match_rays(ours, theirs)
    pairs = dict(zip(match.ours.tolist(), match.theirs.tolist()))
    assert [pairs[ray] for ray in range(4)] == [5, 4, 3, 2]
    assert {(side, ray) for side, ray, *_ in match.ambiguous} == {("_vorlan", 4), ("_vorlan", 5),
                                                                     ("peer", 0), ("peer", 1)}


def _only_in(side, name, value, last=None):
    """A moment valued only on one side, ours (0) or the peer's (2): every cell at value
    (the last cell at last, where given), no value on the other side."""
    def plant(ours, ours_info, theirs, *_):
        valued = np.full((RAYS, GATES), value, np.float32)
        if last is not None:
            valued[-1, -1] = last
        ours[0]["moments"][name] = valued if side == 0 else np.full((RAYS, GATES), np.nan, np.float32)
        theirs[0]["moments"][name] = valued if side == 2 else np.full((RAYS, GATES), np.nan, np.float32)
        theirs[0]["notes"]["axes"][name] = list(theirs[0]["notes"]["axes"]["DBZH"])
    return plant


def _names(ours, theirs):
    return _all(_facts(1, instrument_name=ours), _facts(3, instrument_name=theirs))


def _tdwr(name, table, theirs, ours=SITE):
    """A station name, Py-ART's table entry for it and a volume block of site height 350 m
    and feedhorn 20 m; the peer at theirs, ours at ours."""
    return _all(_names(name, name), _facts(3, station_table=table), _facts(4, volume_block=[*SITE[:2], 350.0, 20.0]),
                _sites(ours, theirs))


TDWR_TABLE = [35.3, -97.45, 622 * 0.3048]


def _no_sweeps(ours, ours_info, *_):
    ours.clear()
    ours_info["sweeps"] = []


def _interpolated(name):
    """The peer regridded a moment of the first sweep and dumped its own gates beside it."""
    def plant(ours, ours_info, theirs, *_):
        theirs[0]["notes"]["interpolated"] = [name]
        theirs[0]["moments"][name + "~raw"] = theirs[0]["moments"][name].copy()
    return plant


def _float32_steps(name, steps):
    """Moves our positive cells of a moment's second ray by steps units in the last place."""
    def plant(ours, *_):
        ray = ours[0]["moments"][name][1]
        positive = ray > 0
        ray[positive] = (ray[positive].view(np.int32) + steps).view(np.float32)
    return plant


def _first_sweep(key, ours, theirs):
    """Sets a coordinate vector of both sides' first sweep."""
    def plant(ours_sweeps, ours_info, theirs_sweeps, *_):
        ours_sweeps[0][key], theirs_sweeps[0][key] = ours.copy(), theirs.copy()
    return plant


WHOLE_SECONDS = 1.6e9 + 100.0 + np.arange(RAYS, dtype=np.float64)
SIGMET_GATES = np.arange(GATES, dtype=np.float32)


def _sites(ours, theirs):
    def plant(_, ours_info, __, theirs_info, *___):
        ours_info["site"], theirs_info["site"] = list(ours), list(theirs)
    return plant


def _peer_times(by):
    return lambda *views: views[2][0].__setitem__("time", views[2][0]["time"] + by)


def _rhohv(divisor):
    """16-bit correlations: ours (x - 1) / 65536, the peer's (x - 1) / divisor."""
    def plant(ours, ours_info, theirs, *_):
        codes = np.arange(RAYS * GATES, dtype=np.float64).reshape(RAYS, GATES) * 300.0 + 100.0
        ours[0]["moments"]["RHOHV"] = (codes / 65536.0).astype(np.float32)
        theirs[0]["moments"]["RHOHV"] = (codes / divisor).astype(np.float32)
        theirs[0]["notes"]["axes"]["RHOHV"] = [FIRST_GATE_M, 0.0, GATES]
    return plant


def _all(*plants):
    return lambda *views: [plant(*views) for plant in plants]


@functools.cache
def _refusal_of_a_sweep_ending_past_time():
    """_vorlan's refusal of a CfRadial1 file built here as two public examples are: one sweep, its
    sweep_end_ray_index 399, time 40 rays."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "end-past-time.nc"
        crafted_cfradial1.volume(path, 1, 40, 4, layout=[(0, 399)])
        with pytest.raises(RuntimeError) as refused:
            _vorlan.read_cfradial1(str(path))
    return f"RuntimeError: {refused.value}"


def _ending_past_time(ends, rays):
    """_vorlan refuses that file; the file, as netCDF4 reads it, ends its sweeps at ends and holds rays rays."""
    def plant(ours, ours_info, theirs, theirs_info, reference):
        ours_info["error"] = _refusal_of_a_sweep_ending_past_time()
        reference.update(sweep_end_ray_index=ends, time_rays=rays)
    return plant


def _stored_codes(codes, step=0):
    """The peer's reflectivity on the first sweep's last gates (no value in ours): stored codes
    one per gate, each valued as the code step codes further up the file's scale."""
    def plant(ours, ours_info, theirs, *_):
        scale, offset = LEVEL2_SCALES["DBZH"]
        codes_now = np.asarray(codes, np.float32)
        theirs[0]["moments"]["DBZH"][:, -3:] = (codes_now + step - offset) / scale
        theirs[0]["moments"]["DBZH~code"][:, -3:] = codes_now
    return plant


def _doppler_sweep(file_first_m, peer_first_m, by=0.0):
    """The first sweep as a legacy Doppler cut (velocity only) whose file first gate is
    file_first_m, the peer's axis starting at peer_first_m; one of our gates moved by by."""
    def plant(ours, ours_info, theirs, theirs_info, reference):
        for sweep in (ours[0], theirs[0]):
            sweep["range"] = np.float32(file_first_m + GATE_M * np.arange(GATES))
            sweep["moments"] = {name: grid for name, grid in sweep["moments"].items() if not name.startswith("DBZH")}
        theirs[0]["notes"]["axes"] = {"VRADH": [peer_first_m, GATE_M, GATES]}
        reference["radial_sweeps"][0]["geometry"]["VRADH"] = [[file_first_m, GATE_M, GATES]]
        ours[0]["moments"]["VRADH"][4, 5] += by
    return plant


def _batch_sweep(peer_step_m=1000.0, peer_gate=None):
    """The first sweep as a legacy cut of reflectivity (4 gates of 1 km from 0 m) and velocity
    (our 16 cells of 250 m from -375 m), the peer's two moments on one axis of 16 gates from
    0 m by peer_step_m, its reflectivity running on past the file's 4 gates (one of them,
    peer_gate, set apart)."""
    def plant(ours, ours_info, theirs, theirs_info, reference):
        doppler_m = np.float32(-375.0 + GATE_M * np.arange(GATES))
        reflectivity = np.float32(-10.0 + 0.5 * np.arange(RAYS * 4).reshape(RAYS, 4))
        ours[0]["range"] = doppler_m
        ours[0]["moments"]["DBZH"] = reflectivity[:, np.clip(np.rint(doppler_m / 1000.0).astype(int), 0, 3)]
        peer = np.concatenate([reflectivity, np.full((RAYS, GATES - 4), 20.0, np.float32)], axis=1)
        if peer_gate is not None:
            peer[:, peer_gate] += 0.5
        theirs[0]["moments"]["DBZH"], theirs[0]["moments"]["DBZH~code"] = peer, peer * 2.0 + 66.0
        theirs[0]["notes"]["axes"] = {name: [0.0, peer_step_m, GATES] for name in ("DBZH", "VRADH")}
        reference["radial_sweeps"][0]["geometry"] = {"DBZH": [[0.0, 1000.0, 4]], "VRADH": [[-375.0, GATE_M, GATES]]}
    return plant


def _dropped(named, ends):
    """The peer lacks the last sweep; its warning names the sweeps named, the file's last
    radial of it ends the elevation or not."""
    def plant(ours, ours_info, theirs, theirs_info, reference):
        theirs.pop()
        theirs_info["dropped_sweeps"] = named
        reference["radial_sweeps"][-1]["ends"] = ends
    return plant


WRAPPED_M = -375.0 + 65536.0


# A cause holds for a difference of its own size and place and for none beside it
# (format/peer; the peer is Py-ART where not named).
BOUNDED = [
    ("level2", "R1", "CCORH at -6 dB only in the peer", True, _only_in(2, "CCORH", -6.0)),
    ("level2", "R1", "CCORH at -6.5 dB only in the peer", False, _only_in(2, "CCORH", -6.5)),
    ("level2", "R1", "CCORH at -6 dB but its last cell -6.5", False, _only_in(2, "CCORH", -6.0, last=-6.5)),
    ("level2", "R2", "peer's name NUL bytes, ours UNKN", True, _names("UNKN", "\0\0\0\0")),
    ("level2", "R2", "peer's name blank, ours another station's", False, _names("KXYA", "    ")),
    ("level2", "R2", "peer's name a station, ours UNKN", False, _names("UNKN", "KXYZ")),
    ("level2/metpy", "R4", "thousandths: ours the stored value / 1000", True,
     _sites([32.926, *SITE[1:]], [32926.0, *SITE[1:]])),
    ("level2/metpy", "R4", "thousandths: ours a thousandth of a degree off", False,
     _sites([32.927, *SITE[1:]], [32926.0, *SITE[1:]])),
    ("level2/metpy", "R4", "degrees: ours the stored value / 1000", False,
     _sites([32.926 / 1000.0, *SITE[1:]], [32.926, *SITE[1:]])),
    ("level2", "P1", "no radials: ours no sweeps", True,
     _all(_facts(3, error="ValueError: No MSG31 records found"), _no_sweeps)),
    ("level2", "P1", "no radials for the peer, sweeps for ours", False,
     _facts(3, error="ValueError: No MSG31 records found")),
    ("level2", "P2", "no volume header", True, _facts(3, error="OSError: unknown compression record")),
    ("level2", "P2", "a volume header", False,
     _all(_facts(3, error="OSError: unknown compression record"), _facts(4, volume_header=True))),
    ("level2", "P3", "reflectivity interpolated", True, _interpolated("DBZH")),
    ("level2", "P3", "velocity interpolated", False, _interpolated("VRADH")),
    ("level2", "P4", "TDWR: peer its table entry, ours the volume block's", True,
     _tdwr("TXYZ", TDWR_TABLE, TDWR_TABLE)),
    ("level2", "P4", "TDWR: peer 0.2 degree away from its table entry", False,
     _tdwr("TXYZ", [35.5, *TDWR_TABLE[1:]], TDWR_TABLE)),
    ("level2", "P4", "TDWR: ours 0.2 degree away from the table entry", False,
     _tdwr("TXYZ", TDWR_TABLE, TDWR_TABLE, [35.1, *SITE[1:]])),
    ("level2", "P4", "TDWR: altitude off by the tower height", False,
     _tdwr("TXYZ", TDWR_TABLE, TDWR_TABLE, [*SITE[:2], 350.0])),
    ("level2", "P4", "not a TDWR station", False, _tdwr("KXYZ", TDWR_TABLE, TDWR_TABLE)),
    ("level2/xradar", "X1", "codes 0 and 1 at the scale's two lowest values", True, _stored_codes((0, 1, 0))),
    ("level2/xradar", "X1", "code 2 at its value", False, _stored_codes((0, 1, 2))),
    ("level2/xradar", "X1", "codes 0 and 1 valued a step up the scale", False, _stored_codes((0, 1, 0), step=1)),
    ("level2", "X1", "codes 0 and 1 at the two lowest values, Py-ART", False, _stored_codes((0, 1, 0))),
    ("level2/xradar", "X2", "first gate -375 m read as 65161 m", True, _doppler_sweep(-375.0, WRAPPED_M)),
    ("level2/xradar", "X2", "read a gate further out", False, _doppler_sweep(-375.0, WRAPPED_M + GATE_M)),
    ("level2/xradar", "X2", "a positive first gate 65536 m out", False, _doppler_sweep(375.0, 375.0 + 65536.0)),
    ("level2/xradar", "X2", "first gate wrapped, one gate differing", False,
     _doppler_sweep(-375.0, WRAPPED_M, by=0.5)),
    ("level2/xradar", "X3", "one axis for all: the reflectivity's with the Doppler gate count", True, _batch_sweep()),
    ("level2/xradar", "X3", "one axis for all, a reflectivity gate differing", False, _batch_sweep(peer_gate=1)),
    ("level2/xradar", "X3", "one axis for all, by another spacing", False, _batch_sweep(peer_step_m=500.0)),
    ("level2/xradar", "X4", "an incomplete sweep the peer says it dropped", True, _dropped([2], ends=False)),
    ("level2/xradar", "X4", "a sweep dropped without saying", False, _dropped([], ends=False)),
    ("level2/xradar", "X4", "a complete sweep the peer says it dropped", False, _dropped([2], ends=True)),
    ("level2", "R3", "no site block: NaN against 0", True, _sites([np.nan] * 3, [0.0] * 3)),
    ("level2", "R3", "NaN against a position", False, _sites([np.nan, -97.5, 370.0], SITE)),
    ("level2", "R3", "a volume with a site block: NaN against 0", False,
     _all(_sites([np.nan] * 3, [0.0] * 3), _facts(3, legacy=False))),
    ("level2", "R3", "a position against 0", False, _sites(SITE, [0.0] * 3)),
    ("level2", "P5", "legacy: synthesised cut against the first radial rounded", True,
     _note("fixed_angle", 0.4833984375)),
    ("level2", "P5", "legacy: a cut one code step lower", False, _note("fixed_angle", 0.439453125)),
    ("level2", "P5", "legacy: the peer's angle not its first radial rounded", False,
     _all(_note("fixed_angle", 0.4833984375), _note("fixed_angle", 0.6, side=2))),
    ("level2", "P5", "a volume with a pattern", False,
     _all(_note("fixed_angle", 0.4833984375), _facts(3, pattern_cuts=5))),
    ("level2", "P5", "an MSG_31 volume", False, _all(_note("fixed_angle", 0.4833984375), _facts(3, legacy=False))),
    ("sigmet", "S3", "RHOHV2 with the peers' divisor", True, _rhohv(65533.0)),
    ("sigmet", "S3", "RHOHV2 one step further off", False, _rhohv(65532.0)),
    ("sigmet", "S3", "RHOHV2 with the peers' divisor, ours a float32 step off", False,
     _all(_rhohv(65533.0), _float32_steps("RHOHV", 1))),
    ("sigmet", "X3", "altitude: ground height against ground plus tower", True,
     _sites([*SITE[:2], 120.0], [*SITE[:2], 100.0])),
    ("sigmet", "X3", "altitude: one metre more than the tower", False,
     _sites([*SITE[:2], 121.0], [*SITE[:2], 100.0])),
    ("sigmet", "X3", "altitude: peer's not the ground height", False,
     _sites([*SITE[:2], 120.0], [*SITE[:2], 110.0])),
    ("sigmet", "S2", "extended headers: peer up to a second later", True, _peer_times(0.75)),
    ("sigmet", "S2", "extended headers: peer a second later", False, _peer_times(1.0)),
    ("sigmet", "S2", "extended headers: peer a quarter second earlier", False, _peer_times(-0.25)),
    ("sigmet", "S2", "no extended headers: peer up to a second later", False,
     _all(_facts(4, extended_headers=False), _peer_times(0.75))),
    ("sigmet", "X2", "no extended headers: sweep start truncated to the second", True,
     _all(_facts(4, extended_headers=False), _first_sweep("time", WHOLE_SECONDS + 0.25, WHOLE_SECONDS))),
    ("sigmet", "X2", "extended headers: sweep start truncated to the second", False,
     _first_sweep("time", WHOLE_SECONDS + 0.25, WHOLE_SECONDS)),
    ("sigmet", "X2", "no extended headers: a whole second early", False,
     _all(_facts(4, extended_headers=False), _first_sweep("time", WHOLE_SECONDS + 1.0, WHOLE_SECONDS))),
    ("sigmet", "X2", "no extended headers: a shift that differs from ray to ray", False,
     _all(_facts(4, extended_headers=False),
          _first_sweep("time", WHOLE_SECONDS + 0.25 + 0.01 * np.arange(RAYS), WHOLE_SECONDS))),
    ("sigmet", "X2", "no extended headers: peer off whole seconds", False,
     _all(_facts(4, extended_headers=False), _first_sweep("time", WHOLE_SECONDS + 0.5, WHOLE_SECONDS + 0.25))),
    ("sigmet", "S4", "velocity 4 float32 steps apart", True, _float32_steps("VRADH", 4)),
    ("sigmet", "S4", "velocity 5 float32 steps apart", False, _float32_steps("VRADH", 5)),
    ("sigmet", "S5", "PHIDP at 180 only in _vorlan", True, _only_in(0, "PHIDP", 180.0)),
    ("sigmet", "S5", "PHIDP at 180 but its last cell 179.5", False, _only_in(0, "PHIDP", 180.0, last=179.5)),
    ("sigmet/xradar", "S6", "hydrometeor class 0 only in the peer", True, _only_in(2, "DB_HCLASS", 0.0)),
    ("sigmet/xradar", "S6", "hydrometeor class 0 but its last cell 1", False,
     _only_in(2, "DB_HCLASS", 0.0, last=1.0)),
    ("sigmet", "X1", "azimuth 2^-15 degree off", True, _nudge(0, "azimuth", np.float32(2.0 ** -15), ray=5)),
    ("sigmet", "X1", "azimuth 2^-14 degree off", False, _nudge(0, "azimuth", np.float32(2.0 ** -14), ray=5)),
    ("sigmet", "X4", "peer's spacing the rounded mean of the bins", True,
     _all(_facts(4, last_bin_range_cm=212500 + GATES * 24800),
          _first_sweep("range", FIRST_GATE_M + 250.0 * SIGMET_GATES, FIRST_GATE_M + 248.0 * SIGMET_GATES))),
    ("sigmet", "X4", "peer's spacing a metre off the rounded mean", False,
     _all(_facts(4, last_bin_range_cm=212500 + GATES * 24800),
          _first_sweep("range", FIRST_GATE_M + 250.0 * SIGMET_GATES, FIRST_GATE_M + 249.0 * SIGMET_GATES))),
    ("sigmet", "X4", "ours stepping by another spacing than the task's", False,
     _all(_facts(4, last_bin_range_cm=212500 + GATES * 24800),
          _first_sweep("range", FIRST_GATE_M + 251.0 * SIGMET_GATES, FIRST_GATE_M + 248.0 * SIGMET_GATES))),
    ("sigmet/xradar", "X5", "first bin at 0 m: peer half a gate out", True,
     _first_sweep("range", 250.0 * SIGMET_GATES, 125.0 + 250.0 * SIGMET_GATES)),
    ("sigmet/xradar", "X5", "first bin past 0 m: peer half a gate out", False,
     _first_sweep("range", FIRST_GATE_M + 250.0 * SIGMET_GATES, FIRST_GATE_M + 125.0 + 250.0 * SIGMET_GATES)),
    ("sigmet/xradar", "X6", "the data header's angle against it rounded", True,
     _all(_note("fixed_angle", 0.4998779296875), _note("fixed_angle", 0.5, side=2))),
    ("sigmet/xradar", "X6", "an angle against another within 0.05 degree", False,
     _all(_note("fixed_angle", 0.52), _note("fixed_angle", 0.55, side=2))),
    ("sigmet", "M1", "an RHI: elevation_surveillance against rhi", True,
     _all(_note("sweep_mode", "elevation_surveillance"), _note("sweep_mode", "rhi", side=2))),
    ("sigmet", "M1", "sector against rhi", False, _all(_note("sweep_mode", "sector"), _note("sweep_mode", "rhi", side=2))),
    ("sigmet", "M1", "elevation_surveillance against sector", False,
     _all(_note("sweep_mode", "elevation_surveillance"), _note("sweep_mode", "sector", side=2))),
    ("cfradial1/xradar", "X1", "reference read as midnight: 10:08:25 early", True, _peer_times(-36505.0)),
    ("cfradial1/xradar", "X1", "another offset", False, _peer_times(-36504.0)),
    ("cfradial1/xradar", "X1", "units without the ' 0:00' zone", False,
     _all(_facts(4, time_units="seconds since 2020-02-05 10:08:25Z"), _peer_times(-36505.0))),
    ("cfradial1", "C1", "a stored mode row that names no mode", True,
     _all(_facts(4, sweep_mode_rows=["", "rtical_pointing", ""]), _note("sweep_mode", "rtical_pointing", side=2))),
    ("cfradial1", "C1", "a stored mode row that names a mode", False,
     _all(_facts(4, sweep_mode_rows=["", "vertical_pointing", ""]), _note("sweep_mode", "vertical_pointing", side=2))),
    ("cfradial1", "C1", "a mode row that names no mode, ours another mode", False,
     _all(_facts(4, sweep_mode_rows=["", "rtical_pointing", ""]), _note("sweep_mode", "sector"),
          _note("sweep_mode", "rtical_pointing", side=2))),
    ("cfradial1", "C2", "sweep 0 ends at ray 399 of the file's 40", True, _ending_past_time([399], 40)),
    ("cfradial1/xradar", "C2", "xradar: sweep 0 ends at ray 399 of the file's 40", True,
     _ending_past_time([399], 40)),
    ("cfradial1", "C2", "the file's sweep ends inside time", False, _ending_past_time([39], 40)),
    ("cfradial1", "C2", "the file's time holds 400 rays", False, _ending_past_time([399], 400)),
    ("cfradial1", "C2", "the file's sweep ends at another ray past time", False, _ending_past_time([712], 40)),
    ("cfradial1", "P1", "int32 without fill: netCDF's default fill masked by the peer", True,
     _all(_gate(0, 1, 1, value=INT_FILL), _gate(2, 1, 1, value=np.nan))),
    ("cfradial1", "P1", "int32 without fill: another value masked", False,
     _all(_gate(0, 1, 1, value=INT_FILL), _gate(2, 1, 1, value=np.nan), _gate(2, 1, 2, value=np.nan))),
    ("cfradial1", "P1", "int32 with a _FillValue: the default fill masked by the peer", False,
     _all(_gate(0, 1, 1, value=INT_FILL), _gate(2, 1, 1, value=np.nan),
          _facts(4, variables={"DBZH": {"dtype": "<i4", "has_fill": True, "scale_factor": 1.0, "add_offset": 0.0}}))),
    ("cfradial1", "P1", "a float moment: the int fill masked by the peer", False,
     _all(_gate(0, 1, 1, value=INT_FILL), _gate(2, 1, 1, value=np.nan),
          _facts(4, variables={"DBZH": {"dtype": "<f4", "has_fill": False, "scale_factor": 1.0, "add_offset": 0.0}}))),
]


@pytest.mark.parametrize(("fmt", "key", "case", "explained", "plant"), BOUNDED, ids=[b[2] for b in BOUNDED])
def test_cause_holds_only_within_its_bound(fmt, key, case, explained, plant):
    fmt, _, peer = fmt.partition("/")
    rows = _rows(fmt, plant, peer=peer or "pyart")
    assert rows, "the planted difference must show"
    if explained:
        assert all(cause == key for _, cause in rows), rows
    else:
        assert any(cause is None for _, cause in rows), rows
