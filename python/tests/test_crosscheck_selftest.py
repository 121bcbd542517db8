"""The peer cross-check finds the faults it exists for: small synthetic dumps, one with each
planted fault, must come out UNEXPLAINED under the causes of every format, and the same
dumps without the fault (or with the peer's rays in another order) must come out clean.
Needs only NumPy: the compare code of bench/crosscheck runs on dumps built here."""

import copy
import pathlib
import sys

import numpy as np
import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench" / "crosscheck"))

import causes  # noqa: E402
import cfradial1_explanations  # noqa: E402
import compare  # noqa: E402
import explanations  # noqa: E402
import matching  # noqa: E402
import sigmet_explanations  # noqa: E402

RAYS, GATES = 12, 16
FIRST_GATE_M, GATE_M = 2125.0, 250.0

# Each format's causes, the way its peers describe gates (Level II: each moment's own
# geometry; SIGMET and CfRadial1: gates by number) and the facts that arm its causes'
# conditions (a legacy volume, extended headers, an int32 moment without fill, ...), so a
# planted fault meets every cause of its format with the door open.
FORMATS = {
    "level2": (explanations.EXPLANATIONS, GATE_M, {"legacy": True, "pattern_cuts": 0},
               {"volume_header": False}),
    "sigmet": (sigmet_explanations.EXPLANATIONS, 0.0, {},
               {"extended_headers": True, "product_ground_height_m": 100, "height_site_m": 100,
                "height_radar_m": 20, "altitude_radar_cm": 12000, "first_bin_range_cm": 212500,
                "last_bin_range_cm": 612500, "number_bins": GATES, "step_output_cm": 25000}),
    "cfradial1": (cfradial1_explanations.EXPLANATIONS, 0.0, {},
                  {"time_units": "seconds since 2020-02-05 10:08:25 0:00",
                   "variables": {"DBZH": {"dtype": "<i4", "has_fill": False, "scale_factor": 1.0,
                                          "add_offset": 0.0}}}),
}


def _sweep(number, elevation_deg, step_deg, rhi=False):
    """A sweep of RAYS rays 30 degrees (PPI) or step_deg (RHI) apart, half a second apart,
    with a reflectivity grid on 0.5 dB steps (some gates empty) and a velocity grid."""
    k = np.arange(RAYS)
    azimuth = np.full(RAYS, 90.0) if rhi else 15.0 + 30.0 * k
    elevation = elevation_deg + step_deg * k if rhi else np.full(RAYS, elevation_deg)
    dbzh = (-10.0 + 0.5 * ((k[:, None] * 7 + np.arange(GATES)[None, :] * 3) % 90)).astype(np.float32)
    dbzh[:, -3:] = np.nan
    vradh = (0.25 * (k[:, None] - np.arange(GATES)[None, :])).astype(np.float32)
    return {"number": number, "azimuth": azimuth.astype(np.float32), "elevation": elevation.astype(np.float32),
            "time": 1.6e9 + 100.0 * number + 0.5 * k, "range": np.float32(FIRST_GATE_M + GATE_M * np.arange(GATES)),
            "moments": {"DBZH": dbzh, "VRADH": vradh},
            "notes": {"fixed_angle": float(np.float32(elevation_deg)),
                      "sweep_mode": "elevation_surveillance" if rhi else "azimuth_surveillance"}}


def _volume(rhi=False):
    sweeps = [_sweep(1, 0.5, 1.0, rhi), _sweep(2, 1.5, 1.0, rhi)]
    return sweeps, {"error": None, "site": [35.25, -97.5, 370.0], "instrument_name": "KXYZ",
                    "sweeps": [{"number": s["number"]} for s in sweeps]}


def _peer_view(sweeps, info, gate_step, facts):
    """The same volume as a peer would dump it: its gate geometry in the notes, its facts in the info."""
    sweeps = copy.deepcopy(sweeps)
    for sweep in sweeps:
        sweep["notes"]["axes"] = {name: [FIRST_GATE_M, gate_step, GATES] for name in sweep["moments"]}
    return sweeps, {**copy.deepcopy(info), **facts}


def _rows(fmt, plant=None, rhi=False, peer="pyart"):
    """(field, cause key or None) of every difference row between our dump and the peer's."""
    known, gate_step, peer_facts, reference = FORMATS[fmt]
    ours, ours_info = _volume(rhi)
    theirs, theirs_info = _peer_view(ours, ours_info, gate_step, peer_facts)
    if plant:
        plant(ours, ours_info, theirs, theirs_info)
    report = compare.Report()
    compare.compare_volume(report, ("synthetic", peer), ours, ours_info, theirs, theirs_info, reference)
    return [(row.field, getattr(causes.explain(row, known), "key", None)) for row in report.rows]


def _drop_ray(sweep, ray):
    for key in ("azimuth", "elevation", "time"):
        sweep[key] = np.delete(sweep[key], ray)
    sweep["moments"] = {name: np.delete(grid, ray, axis=0) for name, grid in sweep["moments"].items()}


def _set(sweep, name, ray, gate, value):
    sweep["moments"][name][ray, gate] = value


def _fill_left_as_data(ours, ours_info, theirs, theirs_info):
    """A fill value reported as None: 70% of a sweep's gates keep the stored fill, the peer masks them."""
    mask = (np.arange(RAYS * GATES).reshape(RAYS, GATES) % 10) < 7
    ours[0]["moments"]["DBZH"][mask] = np.float32(-327.68)
    theirs[0]["moments"]["DBZH"][mask] = np.nan


def _reorder_peer(order):
    def plant(ours, ours_info, theirs, theirs_info):
        for sweep in theirs:
            for key in ("azimuth", "elevation", "time"):
                sweep[key] = sweep[key][order]
            sweep["moments"] = {name: grid[order] for name, grid in sweep["moments"].items()}
    return plant


# Each planted fault: the field its row must name, and how it is planted into (ours, peer).
FAULTS = {
    "gate off by one step": ("DBZH", lambda o, oi, t, ti: _set(o[0], "DBZH", 3, 4, o[0]["moments"]["DBZH"][3, 4] + 0.5)),
    "masked in _vorlan where the peer has data": ("DBZH", lambda o, oi, t, ti: _set(o[0], "DBZH", 2, 5, np.nan)),
    "masked in the peer where _vorlan has data": ("DBZH", lambda o, oi, t, ti: _set(t[0], "DBZH", 2, 5, np.nan)),
    "one ray's azimuth off by 0.2 degree": ("azimuth", lambda o, oi, t, ti: o[0]["azimuth"].__setitem__(5, o[0]["azimuth"][5] + np.float32(0.2))),
    "one ray's elevation off by 0.2 degree": ("elevation", lambda o, oi, t, ti: o[1]["elevation"].__setitem__(4, o[1]["elevation"][4] + np.float32(0.2))),
    "a ray missing": ("rays", lambda o, oi, t, ti: _drop_ray(o[0], 7)),
    "a ray doubled": ("rays", lambda o, oi, t, ti: _reorder_peer(np.r_[np.arange(RAYS), 3])(o, oi, o, oi)),
    "fixed angle off by 0.2 degree": ("fixed angle", lambda o, oi, t, ti: o[0]["notes"].__setitem__("fixed_angle", 0.7)),
    "legacy fixed angle below every radial": ("fixed angle", lambda o, oi, t, ti: o[0]["notes"].__setitem__("fixed_angle", 0.3955078125)),
    "range axis with a wrong step": ("range", lambda o, oi, t, ti: o[0].__setitem__("range", np.float32(FIRST_GATE_M + 260.0 * np.arange(GATES)))),
    "range axis half a gate out": ("range", lambda o, oi, t, ti: o[1].__setitem__("range", o[1]["range"] + np.float32(GATE_M / 2))),
    "a sweep dropped": ("sweeps", lambda o, oi, t, ti: o.pop()),
    "a fill value left as data": ("DBZH", _fill_left_as_data),
    "sweep mode": ("sweep mode", lambda o, oi, t, ti: o[0]["notes"].__setitem__("sweep_mode", "sector")),
    "instrument name": ("instrument name", lambda o, oi, t, ti: oi.__setitem__("instrument_name", "KXYA")),
    "site latitude off by 0.01 degree": ("site latitude", lambda o, oi, t, ti: oi["site"].__setitem__(0, 35.26)),
    "site altitude off by the tower height": ("site altitude", lambda o, oi, t, ti: oi["site"].__setitem__(2, 390.0)),
    "ray times a second late": ("time", lambda o, oi, t, ti: o[1].__setitem__("time", o[1]["time"] + 1.0)),
    "a moment only in the peer": ("VRADH", lambda o, oi, t, ti: o[0]["moments"].pop("VRADH")),
    "the peer refuses a file _vorlan reads": ("read", lambda o, oi, t, ti: ti.__setitem__("error", "OSError: refused")),
}


PEERS = [(fmt, peer) for fmt, peers in (("level2", ("pyart", "metpy")), ("sigmet", ("pyart", "xradar")),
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
    plant = _reorder_peer(order) if order is not None else None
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


# A cause holds for a difference of its own size and place and for none beside it
# (format/peer; the peer is Py-ART where not named).
BOUNDED = [
    ("level2", "R1", "CCORH at -6 dB only in the peer", True,
     lambda o, oi, t, ti: (o[0]["moments"].__setitem__("CCORH", np.full((RAYS, GATES), np.nan, np.float32)),
                           t[0]["moments"].__setitem__("CCORH", np.full((RAYS, GATES), -6.0, np.float32)),
                           t[0]["notes"]["axes"].__setitem__("CCORH", [FIRST_GATE_M, GATE_M, GATES]))),
    ("level2", "R1", "CCORH at -6.5 dB only in the peer", False,
     lambda o, oi, t, ti: (o[0]["moments"].__setitem__("CCORH", np.full((RAYS, GATES), np.nan, np.float32)),
                           t[0]["moments"].__setitem__("CCORH", np.full((RAYS, GATES), -6.5, np.float32)),
                           t[0]["notes"]["axes"].__setitem__("CCORH", [FIRST_GATE_M, GATE_M, GATES]))),
    ("level2", "R3", "no site block: NaN against 0", True,
     lambda o, oi, t, ti: (oi.__setitem__("site", [np.nan] * 3), ti.__setitem__("site", [0.0] * 3))),
    ("level2", "R3", "NaN against a position", False,
     lambda o, oi, t, ti: oi.__setitem__("site", [np.nan, -97.5, 370.0])),
    ("level2", "P5", "legacy: synthesised cut against the first radial rounded", True,
     lambda o, oi, t, ti: o[0]["notes"].__setitem__("fixed_angle", 0.4833984375)),
    ("level2", "P5", "legacy: a cut one code step lower", False,
     lambda o, oi, t, ti: o[0]["notes"].__setitem__("fixed_angle", 0.439453125)),
    ("sigmet", "S3", "RHOHV2 with the peers' divisor", True,
     lambda o, oi, t, ti: _rhohv(o, t, 65533.0)),
    ("sigmet", "S3", "RHOHV2 one step further off", False,
     lambda o, oi, t, ti: _rhohv(o, t, 65532.0)),
    ("sigmet", "X3", "altitude: ground height against ground plus tower", True,
     lambda o, oi, t, ti: (oi["site"].__setitem__(2, 120.0), ti["site"].__setitem__(2, 100.0))),
    ("sigmet", "X3", "altitude: one metre more than the tower", False,
     lambda o, oi, t, ti: (oi["site"].__setitem__(2, 121.0), ti["site"].__setitem__(2, 100.0))),
    ("sigmet", "S2", "extended headers: peer up to a second later", True,
     lambda o, oi, t, ti: t[0].__setitem__("time", t[0]["time"] + 0.75)),
    ("sigmet", "S2", "extended headers: peer a second later", False,
     lambda o, oi, t, ti: t[0].__setitem__("time", t[0]["time"] + 1.0)),
    ("cfradial1/xradar", "X1", "reference read as midnight: 10:08:25 early", True,
     lambda o, oi, t, ti: t[0].__setitem__("time", t[0]["time"] - 36505.0)),
    ("cfradial1/xradar", "X1", "another offset", False,
     lambda o, oi, t, ti: t[0].__setitem__("time", t[0]["time"] - 36504.0)),
    ("cfradial1", "P1", "int32 without fill: netCDF's default fill masked by the peer", True,
     lambda o, oi, t, ti: (_set(o[0], "DBZH", 1, 1, np.float32(-2147483647)), _set(t[0], "DBZH", 1, 1, np.nan))),
    ("cfradial1", "P1", "int32 without fill: another value masked", False,
     lambda o, oi, t, ti: (_set(o[0], "DBZH", 1, 1, np.float32(-2147483647)), _set(o[0], "DBZH", 1, 2, 7.0),
                           _set(t[0], "DBZH", 1, 1, np.nan), _set(t[0], "DBZH", 1, 2, np.nan))),
]


def _rhohv(ours, theirs, divisor):
    codes = np.arange(RAYS * GATES, dtype=np.float64).reshape(RAYS, GATES) * 300.0 + 100.0
    ours[0]["moments"]["RHOHV"] = (codes / 65536.0).astype(np.float32)
    theirs[0]["moments"]["RHOHV"] = (codes / divisor).astype(np.float32)
    theirs[0]["notes"]["axes"]["RHOHV"] = [FIRST_GATE_M, 0.0, GATES]


@pytest.mark.parametrize(("fmt", "key", "case", "explained", "plant"), BOUNDED, ids=[b[2] for b in BOUNDED])
def test_cause_holds_only_within_its_bound(fmt, key, case, explained, plant):
    fmt, _, peer = fmt.partition("/")
    rows = _rows(fmt, plant, peer=peer or "pyart")
    assert rows, "the planted difference must show"
    if explained:
        assert all(cause == key for _, cause in rows), rows
    else:
        assert any(cause is None for _, cause in rows), rows
