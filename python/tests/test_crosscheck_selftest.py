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
SITE = (35.25, -97.5, 370.0)
INT_FILL = np.float32(-2147483647)  # netCDF's default int fill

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
    return sweeps, {"error": None, "site": list(SITE), "instrument_name": "KXYZ",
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


def _drop_ray(ours, ours_info, theirs, theirs_info):
    for key in ("azimuth", "elevation", "time"):
        ours[0][key] = np.delete(ours[0][key], 7)
    ours[0]["moments"] = {name: np.delete(grid, 7, axis=0) for name, grid in ours[0]["moments"].items()}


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


def _note(key, value):
    return lambda ours, *_: ours[0]["notes"].__setitem__(key, value)


def _site(part, value):
    return lambda ours, ours_info, *_: ours_info["site"].__setitem__(part, value)


def _fill_left_as_data(ours, ours_info, theirs, theirs_info):
    """A fill value reported as None: 70% of a sweep's gates keep the stored fill, the peer masks them."""
    mask = (np.arange(RAYS * GATES).reshape(RAYS, GATES) % 10) < 7
    ours[0]["moments"]["DBZH"][mask] = np.float32(-327.68)
    theirs[0]["moments"]["DBZH"][mask] = np.nan


def _reorder(order, side=2):
    """Puts the rays of every sweep of the peer (2) or ours (0) in the given order."""
    def plant(*views):
        for sweep in views[side]:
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
    "a ray missing": ("rays", _drop_ray),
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
    "the peer refuses a file _vorlan reads": ("read", lambda *views: views[3].__setitem__("error", "OSError: refused")),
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


def _only_in_peer(name, value):
    """A moment with no value in _vorlan, all at value in the peer."""
    def plant(ours, ours_info, theirs, theirs_info):
        ours[0]["moments"][name] = np.full((RAYS, GATES), np.nan, np.float32)
        theirs[0]["moments"][name] = np.full((RAYS, GATES), value, np.float32)
        theirs[0]["notes"]["axes"][name] = [FIRST_GATE_M, GATE_M, GATES]
    return plant


def _sites(ours, theirs):
    def plant(_, ours_info, __, theirs_info):
        ours_info["site"], theirs_info["site"] = list(ours), list(theirs)
    return plant


def _peer_times(by):
    return lambda *views: views[2][0].__setitem__("time", views[2][0]["time"] + by)


def _rhohv(divisor):
    """16-bit correlations: ours (x - 1) / 65536, the peer's (x - 1) / divisor."""
    def plant(ours, ours_info, theirs, theirs_info):
        codes = np.arange(RAYS * GATES, dtype=np.float64).reshape(RAYS, GATES) * 300.0 + 100.0
        ours[0]["moments"]["RHOHV"] = (codes / 65536.0).astype(np.float32)
        theirs[0]["moments"]["RHOHV"] = (codes / divisor).astype(np.float32)
        theirs[0]["notes"]["axes"]["RHOHV"] = [FIRST_GATE_M, 0.0, GATES]
    return plant


def _all(*plants):
    return lambda *views: [plant(*views) for plant in plants]


# A cause holds for a difference of its own size and place and for none beside it
# (format/peer; the peer is Py-ART where not named).
BOUNDED = [
    ("level2", "R1", "CCORH at -6 dB only in the peer", True, _only_in_peer("CCORH", -6.0)),
    ("level2", "R1", "CCORH at -6.5 dB only in the peer", False, _only_in_peer("CCORH", -6.5)),
    ("level2", "R3", "no site block: NaN against 0", True, _sites([np.nan] * 3, [0.0] * 3)),
    ("level2", "R3", "NaN against a position", False, _sites([np.nan, -97.5, 370.0], SITE)),
    ("level2", "P5", "legacy: synthesised cut against the first radial rounded", True,
     _note("fixed_angle", 0.4833984375)),
    ("level2", "P5", "legacy: a cut one code step lower", False, _note("fixed_angle", 0.439453125)),
    ("sigmet", "S3", "RHOHV2 with the peers' divisor", True, _rhohv(65533.0)),
    ("sigmet", "S3", "RHOHV2 one step further off", False, _rhohv(65532.0)),
    ("sigmet", "X3", "altitude: ground height against ground plus tower", True,
     _sites([*SITE[:2], 120.0], [*SITE[:2], 100.0])),
    ("sigmet", "X3", "altitude: one metre more than the tower", False,
     _sites([*SITE[:2], 121.0], [*SITE[:2], 100.0])),
    ("sigmet", "S2", "extended headers: peer up to a second later", True, _peer_times(0.75)),
    ("sigmet", "S2", "extended headers: peer a second later", False, _peer_times(1.0)),
    ("cfradial1/xradar", "X1", "reference read as midnight: 10:08:25 early", True, _peer_times(-36505.0)),
    ("cfradial1/xradar", "X1", "another offset", False, _peer_times(-36504.0)),
    ("cfradial1", "P1", "int32 without fill: netCDF's default fill masked by the peer", True,
     _all(_gate(0, 1, 1, value=INT_FILL), _gate(2, 1, 1, value=np.nan))),
    ("cfradial1", "P1", "int32 without fill: another value masked", False,
     _all(_gate(0, 1, 1, value=INT_FILL), _gate(2, 1, 1, value=np.nan), _gate(2, 1, 2, value=np.nan))),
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
