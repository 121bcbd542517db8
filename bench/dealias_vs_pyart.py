"""Times dealias_region_based on real velocity sweeps against the time to decode them and against
Py-ART's region-based dealiasing of the very same arrays, and compares the fold counts.

Sweeps: every velocity sweep of the KLBB volume (its decode time estimated as the whole-volume read
time shared out by radial count), and the three 720-radial velocity sweeps of the KLOT real-time
chunk set (each decoded on its own from its chunks by decode_nexrad_sweep_moment, timed directly).

Run from the repository root after scripts/build.sh:

    VORLAN_TESTDATA=../shared/testdata .venv/bin/python bench/dealias_vs_pyart.py

Py-ART is a peer used only here, as an oracle in its own environment (never by the tests):

    python3.13 -m venv bench/.venv-peers && bench/.venv-peers/bin/pip install arm-pyart

When that environment exists the script re-runs itself there on the saved arrays.
"""

import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

import numpy as np

ROOT = pathlib.Path(__file__).resolve().parents[1]
PEER_PYTHON = ROOT / "bench" / ".venv-peers" / "bin" / "python"
TESTDATA = pathlib.Path(os.environ.get("VORLAN_TESTDATA", ROOT.parent / "shared" / "testdata"))
VOLUME = TESTDATA / "nexrad-level2" / "KLBB20160601_150025_V06"
CHUNKS = TESTDATA / "nexrad-level2-chunks" / "nexrad_chunks_KLOT"
# Chunk positions of the KLOT velocity sweeps (elevations 2, 4 and 6), six chunks each.
VELOCITY_SPANS = [7, 19, 31]


def best_of(repeats, call):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        result = call()
        best = min(best, time.perf_counter() - start)
    return best, result


def chunk_span(first):
    files = sorted(CHUNKS.iterdir())
    return b"".join(path.read_bytes() for path in files[first : first + 6])


def decode_span(span):
    """The span's velocity as float32 in azimuth order, NaN where the radar sent no value."""
    import _vorlan

    encoding = _vorlan.nexrad_sweep_moment_encoding(span)["moments"]["VEL"]
    shape = (720, encoding["gate_count"])
    raw = _vorlan.decode_nexrad_sweep_moment(span, "VEL", shape, np.uint8, sort_by_azimuth=True)
    return raw, encoding


def decode_times():
    """Decode times in this process (its worker count is fixed at the pool's first use)."""
    import _vorlan

    times = {"volume": best_of(5, lambda: _vorlan.read_nexrad(str(VOLUME)))[0]}
    for first in VELOCITY_SPANS:
        span = chunk_span(first)
        times[f"span{first}"] = best_of(11, lambda: decode_span(span))[0]
    return times


def measured_decode_times(workers):
    env = dict(os.environ, VORLAN_NUM_THREADS=str(workers))
    out = subprocess.run([sys.executable, __file__, "--decode-times"], env=env, check=True, capture_output=True,
                         text=True)
    return json.loads(out.stdout)


def cases():
    """(name, velocity, valid, share of the volume's rays or None, decode-time key or None) per sweep."""
    import _vorlan

    volume = _vorlan.read_nexrad(str(VOLUME))
    sweeps = [volume.get_sweep(i) for i in range(volume.num_sweeps)]
    rays_in_volume = sum(sweep.num_rays for sweep in sweeps)
    for index, sweep in enumerate(sweeps):
        if "VRADH" in sweep.moment_names():
            velocity = sweep.get_moment("VRADH").data()
            yield f"KLBB sweep {index}", velocity, ~np.isnan(velocity), velocity.shape[0] / rays_in_volume, None
    for first in VELOCITY_SPANS:
        raw, encoding = decode_span(chunk_span(first))
        valid = raw >= 2  # raw words 0 and 1: below threshold, range folded
        velocity = np.where(valid, (raw.astype(np.float32) - encoding["offset"]) / encoding["scale"], np.nan)
        yield f"KLOT chunks {first}-{first + 5}", velocity.astype(np.float32), valid, None, f"span{first}"


def run_peer(folder):
    """Py-ART's region-based dealiasing of each saved sweep, with the same options and Nyquist velocity."""
    import warnings

    import pyart

    warnings.simplefilter("ignore")
    for saved in sorted(folder.glob("case*[0-9].npz")):
        data = np.load(saved)
        velocity, valid, nyquist = data["velocity"], data["valid"], float(data["nyquist"])
        rays, gates = velocity.shape
        radar = pyart.testing.make_empty_ppi_radar(gates, rays, 1)
        radar.add_field("velocity", {"data": np.ma.masked_array(np.nan_to_num(velocity), mask=~valid)})

        def dealias():
            return pyart.correct.dealias_region_based(
                radar, vel_field="velocity", nyquist_vel=nyquist, interval_splits=3, skip_between_rays=100,
                skip_along_ray=100, centered=True, rays_wrap_around=True, gatefilter=False,
            )

        seconds, corrected = best_of(2, dealias)
        corrected = np.ma.getdata(corrected["data"]).astype(np.float64)
        folds = np.where(valid, np.rint((corrected - velocity) / (2 * nyquist)), 0).astype(np.int32)
        np.savez(saved.with_name(saved.stem + "-peer.npz"), folds=folds, seconds=seconds)


def main():
    if sys.argv[1:2] == ["--peer"]:
        run_peer(pathlib.Path(sys.argv[2]))
        return
    if sys.argv[1:2] == ["--decode-times"]:
        print(json.dumps(decode_times()))
        return
    import _vorlan

    cpus = os.cpu_count()
    decode = {"all": measured_decode_times(cpus), "one": measured_decode_times(1)}
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        rows = []
        for number, (label, velocity, valid, share, span) in enumerate(cases()):
            # The model carries no Nyquist velocity: just above the largest measured speed.
            nyquist = float(np.abs(velocity[valid]).max()) + 0.25
            seconds, folds = best_of(7, lambda: _vorlan.dealias_region_based(velocity, valid, nyquist, True))
            np.savez(folder / f"case{number:02d}.npz", velocity=velocity, valid=valid, nyquist=nyquist, folds=folds)
            decode_all = decode["all"]["volume"] * share if span is None else decode["all"][span]
            decode_one = decode["one"]["volume"] * share if span is None else decode["one"][span]
            rows.append((number, label, velocity.shape, int(valid.sum()), seconds, decode_all, decode_one))
        peer = PEER_PYTHON.exists()
        if peer:
            subprocess.run([str(PEER_PYTHON), __file__, "--peer", str(folder)], check=True, capture_output=True)

        print(f"KLBB whole-volume read: {decode['all']['volume'] * 1e3:.1f} ms with {cpus} workers, "
              f"{decode['one']['volume'] * 1e3:.1f} ms with 1 (a KLBB sweep's decode time is its share by rays)")
        header = f"{'sweep':22} {'rays x gates':>12} {'valid':>7} {'dealias ms':>10} {'decode ms':>9} {'(1 worker)':>10}"
        if peer:
            header += f" {'Py-ART ms':>9} {'speed-up':>8} {'same folds':>10}"
        print(header)
        for number, label, (rays, gates), valid, seconds, decode_all, decode_one in rows:
            line = (f"{label:22} {rays:5d} x {gates:4d} {valid:7d} {seconds * 1e3:10.2f} {decode_all * 1e3:9.2f} "
                    f"{decode_one * 1e3:10.2f}")
            if peer:
                ours = np.load(folder / f"case{number:02d}.npz")
                theirs = np.load(folder / f"case{number:02d}-peer.npz")
                same = np.mean((ours["folds"] == theirs["folds"])[ours["valid"]]) * 100
                peer_seconds = float(theirs["seconds"])
                line += f" {peer_seconds * 1e3:9.1f} {peer_seconds / seconds:7.1f}x {same:9.3f}%"
            print(line)


if __name__ == "__main__":
    main()
