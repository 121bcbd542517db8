"""The three SIGMET/IRIS functions on the recorded files: results, attribute classes, argument and error texts."""

import os
import subprocess
import sys

import numpy as np
import pytest

import _vorlan
from binding_helpers import differences, digest, needs, raised

VOLUME = "sigmet/cor-main131125105503.RAW2049"
SIXTEEN_BIT = "sigmet/SUR210819000227.RAWKPJV"
RHI = "sigmet/example_sigmet_rhi.sigmet"
PRODUCT = "sigmet/SUR160703221033.RHI71PE"


def test_read_sigmet_gives_sweeps_moments_and_attributes(datafile):
    volume = needs("read_sigmet")(str(datafile(VOLUME)))
    assert type(volume) is _vorlan.VolumeData
    metadata = volume.metadata
    assert metadata.instrument_name == "Corozal, Radar"
    assert metadata.institution == "Vaisala / SIGMET"
    assert metadata.num_sweeps == volume.num_sweeps == 10
    assert metadata.sweep_group_names == [f"sweep_{i}" for i in range(10)]
    assert metadata.platform_type == "fixed"
    assert metadata.nexrad_attrs is None
    assert metadata.attributes == {"scan_name": "SURV_HV_300", "scan_mode": "PPI", "iris_version": "8.12"}

    attrs = metadata.sigmet_attrs
    assert type(attrs) is _vorlan.SigmetVolumeAttrs and attrs is not metadata.sigmet_attrs
    assert (attrs.task_name, attrs.iris_version, attrs.scan_mode) == ("SURV_HV_300", "8.12", "PPI")
    assert (attrs.prf_hz, attrs.prf_low_hz) == (500.0, 0.0)
    assert attrs.nyquist_velocity_ms == pytest.approx(6.6625)
    assert attrs.unambiguous_range_m == np.float32(299792448.0) / np.float32(1000.0)
    with pytest.raises(AttributeError):
        attrs.prf_hz = 1.0

    sweep = volume.get_sweep(9)
    assert sweep.sweep_number == 9
    assert sweep.fixed_angle == metadata.sweep_fixed_angles[9]
    assert sweep.nexrad_attrs is None
    sweep_attrs = sweep.sigmet_attrs
    assert type(sweep_attrs) is _vorlan.SigmetSweepAttrs
    assert sweep_attrs.sweep_mode == "azimuth_surveillance"
    assert sweep_attrs.fixed_angle_deg == sweep.fixed_angle
    assert sweep.moment_names() == ["DBZH", "DB_HCLASS", "KDP", "PHIDP", "RHOHV", "VRADH", "ZDR"]
    hclass = sweep.get_moment("DB_HCLASS")
    assert (hclass.units, hclass.standard_name, hclass.long_name) == ("", None, None)
    data = sweep.get_moment("DBZH").data()
    assert data.dtype == np.float32 and data.shape == (len(sweep.azimuth), len(sweep.range))
    assert np.all(np.diff(sweep.azimuth) >= 0)


def test_sixteen_bit_file_and_rhi(datafile):
    sweep = needs("read_sigmet")(str(datafile(SIXTEEN_BIT))).get_sweep(0)
    assert "SNRH" in sweep.moment_names() and "SQIH" in sweep.moment_names()
    assert len(sweep.azimuth) == 359  # the rays written, one slot each
    assert np.all(np.isfinite(sweep.azimuth)) and np.all(np.isfinite(sweep.elevation))

    rhi = needs("read_sigmet")(str(datafile(RHI)))
    assert rhi.metadata.sigmet_attrs.scan_mode == "RHI"
    sweep = rhi.get_sweep(0)
    assert sweep.sweep_mode == "elevation_surveillance"
    assert sweep.sigmet_attrs.sweep_mode == "rhi"
    assert np.all(np.diff(sweep.elevation) >= 0)


def test_scan_matches_the_metadata_of_a_read(datafile):
    path = str(datafile(VOLUME))
    scanned = needs("scan_sigmet")(path)
    read = needs("read_sigmet")(path).metadata
    assert type(scanned) is _vorlan.VolumeMetadata
    for name in ["instrument_name", "latitude", "longitude", "altitude", "time_coverage_start",
                 "time_coverage_end", "sweep_fixed_angles", "sweep_group_names", "attributes"]:
        assert getattr(scanned, name) == getattr(read, name), name
    assert scanned.sigmet_attrs.unambiguous_range_m == read.sigmet_attrs.unambiguous_range_m


def test_read_sigmet_bytes_copies_its_buffer(datafile):
    path = datafile(VOLUME)
    buffer = bytearray(path.read_bytes())
    volume = needs("read_sigmet_bytes")(buffer)
    buffer[:] = bytes(len(buffer))
    reference = needs("read_sigmet")(str(path))
    assert volume.metadata.instrument_name == "Corozal, Radar"
    for index in [0, 9]:
        a, b = volume.get_sweep(index), reference.get_sweep(index)
        np.testing.assert_array_equal(a.azimuth, b.azimuth)
        np.testing.assert_array_equal(a.get_moment("VRADH").data(), b.get_moment("VRADH").data())


@pytest.mark.parametrize("function, argument, message", [
    ("read_sigmet", "/nonexistent/volume.RAW", "Failed to read Sigmet file: I/O error: No such file or directory (os error 2)"),
    ("scan_sigmet", PRODUCT, "Failed to scan Sigmet file: Invalid file format: expected INGEST_HEADER (id=23) at "
                             "offset 6144, got id=-1"),
    ("read_sigmet_bytes", b"\x17\x00" + bytes(10), "Failed to read Sigmet bytes: Malformed record at offset 0: "
                                                   "INGEST_HEADER does not fit in file"),
])
def test_errors_carry_the_function_prefix(datafile, function, argument, message):
    if argument == PRODUCT:
        argument = str(datafile(PRODUCT))
    error = raised(lambda: needs(function)(argument))
    assert type(error) is RuntimeError
    assert str(error) == message
    assert not getattr(error, "__notes__", None) and error.__cause__ is None


@pytest.mark.parametrize("function, parameter", [("read_sigmet", "path"), ("scan_sigmet", "path"),
                                                 ("read_sigmet_bytes", "data")])
def test_argument_errors_name_the_parameter(function, parameter):
    error = raised(lambda: needs(function)(1.5))
    assert type(error) is TypeError
    assert error.__notes__ == [f"while processing '{parameter}'"]
    assert needs(function).__text_signature__ == f"({parameter})"


def test_sniffers_name_sigmet(datafile):
    path = datafile(VOLUME)
    assert _vorlan.auto_backend_name(str(path)) == "sigmet"
    assert _vorlan.auto_backend_name_for_bytes(path.read_bytes()[:16]) == "sigmet"


# The memory of released grids serves the next read's grids: each grid kept
# must outlive the others and the volume, whatever order they are dropped in,
# and keep its values while later reads reuse what was given back.
GRIDS_OUTLIVE_THEIR_SWEEP = """
import gc, hashlib, sys
import _vorlan

def digests(keep_every, order):
    volume = _vorlan.read_sigmet(sys.argv[1])
    sweeps = [volume.get_sweep(index) for index in range(volume.num_sweeps)]
    grids = [sweep.get_moment(name).data() for sweep in sweeps for name in sweep.moment_names()]
    del volume, sweeps
    kept = {index: grids[index] for index in range(0, len(grids), keep_every)}
    for index in (range(len(grids)) if order == "forward" else reversed(range(len(grids)))):
        grids[index] = None
    gc.collect()
    churn = [bytearray(1 << 20) for _ in range(64)]  # reuse of any memory given back
    churn.append(_vorlan.read_sigmet(sys.argv[1]).get_sweep(0).get_moment("DBZH").data())
    return {index: hashlib.sha256(grid.tobytes()).hexdigest() for index, grid in kept.items()}

whole = digests(1, "forward")
for keep_every, order in ((3, "forward"), (5, "backward"), (7, "forward")):
    assert digests(keep_every, order) == {i: d for i, d in whole.items() if i % keep_every == 0}, (keep_every, order)
print(len(whole))
"""


@pytest.mark.parametrize("threads", ["1", "4"])
def test_grids_outlive_the_rest_of_their_sweep(datafile, threads):
    path = str(datafile(VOLUME))
    environment = dict(os.environ, VORLAN_NUM_THREADS=threads)
    done = subprocess.run([sys.executable, "-c", GRIDS_OUTLIVE_THEIR_SWEEP, path], capture_output=True, text=True,
                          env=environment, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "70"


def test_a_damaged_ray_stays_in_its_sweep(datafile):
    # One code word in the last records of cor-main's first sweep turned from a
    # literal run of 30 words into one of 38, so that the rest of that sweep's
    # words are misread; the sweeps after it, in records of their own, must
    # still read as recorded (an older build let the damage into the second).
    data = datafile(VOLUME).read_bytes()
    damaged = bytearray(data)
    assert damaged[396416:396418] == b"\x1e\x80"
    damaged[396416] = 0x26
    recorded = digest(_vorlan.read_sigmet_bytes(data))["sweeps"]
    read = digest(_vorlan.read_sigmet_bytes(bytes(damaged)))["sweeps"]
    assert differences(recorded[0], read[0]), "the damage lies in the first sweep"
    assert [index for index in range(1, len(read)) if differences(recorded[index], read[index])] == []


# Sweeps are walked in parallel from the records numbered for them, each walk
# kept only where the sweep before it ends. Records numbered 0 continue the
# sweep they follow: numbered so, the volume must read as recorded on any
# number of workers, whether the numbers mislead the search for the openings
# (the second sweep opening with a 0) or leave nothing to search by.
RENUMBERED_READS = """
import hashlib, sys
import _vorlan
from binding_helpers import digest

RECORD = 6144
data = open(sys.argv[1], "rb").read()
records = range(2, len(data) // RECORD)
number = {r: int.from_bytes(data[r * RECORD + 2:r * RECORD + 4], "little", signed=True) for r in records}
opening = {}
for r in records:
    opening.setdefault(number[r], r)

def renumbered(chosen):
    copy = bytearray(data)
    for r in chosen:
        copy[r * RECORD + 2:r * RECORD + 4] = bytes(2)
    return bytes(copy)

copies = {
    "recorded": data,
    "second sweep opens with 0": renumbered([opening[2]]),
    "continuations 0": renumbered([r for r in records if opening[number[r]] != r]),
    "all 0": renumbered(records),
}
for name, copy in copies.items():
    print(name, hashlib.sha256(repr(digest(_vorlan.read_sigmet_bytes(copy))).encode()).hexdigest())
"""


def test_records_numbered_0_read_as_recorded_on_any_worker_count(datafile):
    path = str(datafile(VOLUME))
    outputs = []
    for threads in ("1", "8"):
        environment = dict(os.environ, VORLAN_NUM_THREADS=threads,
                           PYTHONPATH=os.pathsep.join([os.path.dirname(__file__)] + sys.path))
        done = subprocess.run([sys.executable, "-c", RENUMBERED_READS, path], capture_output=True, text=True,
                              env=environment, timeout=120)
        assert done.returncode == 0, done.stderr
        outputs.append(dict(line.rsplit(" ", 1) for line in done.stdout.splitlines()))
    assert len(outputs[0]) == 4
    assert outputs[0] == outputs[1]
    assert set(outputs[0].values()) == {outputs[0]["recorded"]}, outputs[0]
