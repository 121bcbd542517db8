"""dealias_region_based: argument conversion, the checks and their texts, the result array, real sweeps."""

import numpy as np
import pytest

import _vorlan
from binding_helpers import MODERN, raised, run_in_threads

dealias = _vorlan.dealias_region_based
WIDER = " \u2014 a gap search wider than the grid itself is never meaningful"


def folded_wind(rays=120, gates=150, nyquist=10.0, amplitude=2.6):
    """A smooth wind over a full circle folded into [-nyquist, nyquist), and by how many intervals each gate moved."""
    azimuth = np.linspace(0, 2 * np.pi, rays, endpoint=False)[:, None]
    truth = amplitude * nyquist * np.sin(azimuth + 0.4) * (np.arange(1, gates + 1) / gates)[None, :]
    moved = np.floor((truth + nyquist) / (2 * nyquist))
    return (truth - 2 * nyquist * moved).astype(np.float32), moved.astype(np.int32)


def test_signature_and_docstring():
    assert dealias.__text_signature__ == (
        "(velocity, valid_mask, nyquist, rays_wrap_around, interval_splits=3, skip_between_rays=100, "
        "skip_along_ray=100, centered=True)"
    )
    assert "velocity + folds.astype(velocity.dtype) * 2.0 * nyquist" in dealias.__doc__
    assert "default to 3, 100, 100 and True" in dealias.__doc__


def test_known_folding_is_undone_and_masked_gates_read_zero():
    velocity, moved = folded_wind()
    valid = np.random.default_rng(5).random(velocity.shape) > 0.2
    folds = dealias(velocity, valid, 10.0, True)
    assert folds.dtype == np.int32 and folds.shape == velocity.shape
    assert folds.flags.c_contiguous and folds.flags.writeable and not folds.flags.owndata
    assert type(folds.base).__name__ == "PyBufferHolder"
    assert np.all(folds[~valid] == 0)
    shift = np.unique(folds[valid] - moved[valid])
    assert len(shift) == 1
    corrected = velocity + folds.astype(velocity.dtype) * 2.0 * 10.0
    truth = velocity + moved.astype(np.float32) * 20.0
    assert np.allclose(corrected[valid], truth[valid] + 20.0 * shift[0], atol=1e-4)


def test_keywords_and_defaults_bind():
    velocity, _ = folded_wind()
    valid = np.ones(velocity.shape, bool)
    by_position = dealias(velocity, valid, 10.0, True, 3, 100, 100, True)
    by_keyword = dealias(
        valid_mask=valid, velocity=velocity, nyquist=10, rays_wrap_around=np.bool_(True), centered=True
    )
    assert np.array_equal(by_position, by_keyword)


@pytest.mark.parametrize(
    "view",
    [
        lambda a: np.ascontiguousarray(a.T).T,  # Fortran order
        lambda a: np.repeat(a, 2, axis=1)[:, ::2],  # strided columns
        lambda a: np.repeat(a, 3, axis=0)[::3],  # strided rows
        lambda a: np.ascontiguousarray(a[::-1, ::-1])[::-1, ::-1],  # negative strides
    ],
)
def test_non_contiguous_inputs_read_as_their_logical_values(view):
    velocity, _ = folded_wind()
    valid = np.random.default_rng(1).random(velocity.shape) > 0.3
    expected = dealias(velocity, valid, 10.0, False)
    strided_velocity, strided_valid = view(velocity), view(valid)
    assert not strided_velocity.flags.c_contiguous
    assert np.array_equal(dealias(strided_velocity, strided_valid, 10.0, False), expected)


def test_inputs_are_left_unchanged():
    velocity, _ = folded_wind()
    valid = np.ones(velocity.shape, bool)
    before = velocity.copy()
    dealias(velocity, valid, 10.0, True)
    assert np.array_equal(velocity, before) and valid.all()


@pytest.mark.parametrize("shape", [(0, 7), (7, 0), (0, 0)])
def test_empty_grids_give_empty_folds(shape):
    folds = dealias(np.zeros(shape, np.float32), np.zeros(shape, bool), 10.0, True)
    assert folds.dtype == np.int32 and folds.shape == shape


def test_all_masked_gives_zeros():
    velocity, _ = folded_wind()
    folds = dealias(velocity, np.zeros(velocity.shape, bool), 10.0, True)
    assert not folds.any()


def value_error_text(*args, **kwargs):
    error = raised(lambda: dealias(*args, **kwargs))
    assert type(error) is ValueError, error
    assert not getattr(error, "__notes__", None)
    return str(error)


GRID = np.zeros((360, 1000), np.float32)
VALID = np.ones((360, 1000), bool)


@pytest.mark.parametrize(
    "nyquist, shown", [(0, "0"), (-5.0, "-5"), (float("nan"), "NaN"), (float("inf"), "inf"), (1e39, "inf"), (1e-50, "0")]
)
def test_nyquist_must_be_finite_and_positive(nyquist, shown):
    assert value_error_text(GRID[:4, :4], VALID[:4, :4], nyquist, True, 3, 1, 1) == (
        f"nyquist must be finite and positive, got {shown}"
    )


def test_checks_come_in_order_with_their_texts():
    assert value_error_text(GRID, VALID[:, :919], float("nan"), True) == (
        "velocity shape (360, 1000) does not match mask shape (360, 919)"
    )
    assert value_error_text(GRID, VALID, 25, True, interval_splits=0) == "interval_splits must be at least 1"
    assert value_error_text(GRID, VALID, 25, True, skip_between_rays=-1) == (
        "skip_between_rays and skip_along_ray must be non-negative, got -1 and 100"
    )
    assert value_error_text(GRID, VALID, 25, True, skip_between_rays=361) == (
        "skip_between_rays (361) must not exceed this sweep's own ray count (360)" + WIDER
    )
    assert value_error_text(GRID, VALID, 25, True, skip_along_ray=1001) == (
        "skip_along_ray (1001) must not exceed this sweep's own gate count (1000)" + WIDER
    )
    assert dealias(GRID, VALID, 25, True, skip_between_rays=360, skip_along_ray=1000).shape == (360, 1000)


def test_nan_only_counts_at_valid_gates():
    velocity = np.zeros((4, 4), np.float32)
    velocity[1, 2] = np.nan
    valid = np.ones((4, 4), bool)
    valid[1, 2] = False
    assert not dealias(velocity, valid, 10.0, True, 3, 1, 1).any()
    valid[1, 2] = True
    assert value_error_text(velocity, valid, 10.0, True, 3, 1, 1) == (
        "velocity contains a NaN or infinite value at a valid (unmasked) gate \u2014 mask it out instead of "
        "leaving it valid"
    )


def test_too_many_interval_limits_reads_the_cap_text():
    velocity = np.array([[-50, 50]], np.float32)
    text = value_error_text(velocity, np.ones((1, 2), bool), 0.001, True, skip_between_rays=0, skip_along_ray=0)
    assert text.startswith("requested ") and "(interval_splits=3, velocity range [-50, 50]), exceeding the 10000 cap" in text
    text = value_error_text(np.zeros((1, 1), np.float32), np.zeros((1, 1), bool), 10.0, True, 10000, 0, 0)
    assert text == (
        "requested 10001 Nyquist interval limits (interval_splits=10000, velocity range [no valid gates]), exceeding "
        "the 10000 cap \u2014 check nyquist and interval_splits are physically sane for this velocity data"
    )


@pytest.mark.parametrize("peak", [1e19, 6.6e19, 1e20, 2e20])
def test_a_gate_past_the_int64_range_of_interval_counts_still_meets_the_cap(peak):
    # 6.6e19 and 1e20 need between 2^63 and 2^64 intervals: they once slipped past the cap as all-zero folds.
    velocity = np.zeros((30, 30), np.float32)
    velocity[7, 11] = peak
    text = value_error_text(velocity, np.ones((30, 30), bool), 10.0, True, 3, 30, 30)
    assert text.startswith("requested ") and "exceeding the 10000 cap" in text


@pytest.mark.parametrize(
    "arguments, parameter, kind",
    [
        ((GRID.astype(np.float64), VALID, 10.0, True), "velocity", TypeError),
        ((GRID.astype(">f4"), VALID, 10.0, True), "velocity", TypeError),
        ((GRID.tolist(), VALID, 10.0, True), "velocity", TypeError),
        ((GRID[0], VALID, 10.0, True), "velocity", ValueError),
        ((GRID[None], VALID, 10.0, True), "velocity", ValueError),
        ((GRID, VALID.astype(np.uint8), 10.0, True), "valid_mask", TypeError),
        ((GRID, VALID.astype(int), 10.0, True), "valid_mask", TypeError),
        ((GRID, VALID[0], 10.0, True), "valid_mask", ValueError),
        ((GRID, VALID, "10", True), "nyquist", TypeError),
        ((GRID, VALID, None, True), "nyquist", TypeError),
        ((GRID, VALID, 10.0, 1), "rays_wrap_around", TypeError),
        ((GRID, VALID, 10.0, True, -1), "interval_splits", OverflowError),
        ((GRID, VALID, 10.0, True, 3, 2**31), "skip_between_rays", OverflowError),
        ((GRID, VALID, 10.0, True, 3, 100, 1.5), "skip_along_ray", TypeError),
        ((GRID, VALID, 10.0, True, 3, 100, 100, 1), "centered", TypeError),
    ],
)
def test_argument_errors_name_the_parameter(arguments, parameter, kind):
    error = raised(lambda: dealias(*arguments))
    assert type(error) is kind
    assert error.__notes__ == [f"while processing '{parameter}'"]


def test_argument_errors_come_before_the_checks():
    error = raised(lambda: dealias(GRID, VALID[:3], 0.0, 1))
    assert type(error) is TypeError and error.__notes__ == ["while processing 'rays_wrap_around'"]


def test_missing_and_surplus_arguments():
    assert type(raised(lambda: dealias(GRID, VALID, 10.0))) is TypeError
    assert type(raised(lambda: dealias(GRID, VALID, 10.0, True, 3, 100, 100, True, 1))) is TypeError
    assert type(raised(lambda: dealias(GRID, VALID, 10.0, True, wrap=True))) is TypeError


def test_calls_run_side_by_side_in_threads():
    velocity, _ = folded_wind(360, 400)
    valid = np.ones(velocity.shape, bool)
    expected = dealias(velocity, valid, 10.0, True)
    results = run_in_threads(lambda _slot: dealias(velocity, valid, 10.0, True), 4)
    assert all(np.array_equal(result, expected) for result in results)


def test_real_velocity_sweep_refolded_at_a_lower_nyquist(datafile):
    volume = _vorlan.read_nexrad(str(datafile(MODERN)))
    sweep = volume.get_sweep(1)
    velocity = sweep.get_moment("VRADH").data()
    assert velocity.shape[0] == 720
    valid = ~np.isnan(velocity)
    nyquist = float(np.abs(velocity[valid]).max()) + 0.25
    folds = dealias(velocity, valid, nyquist, True, centered=False)
    assert not folds[~valid].any()
    # Fold the dealiased field into three quarters of the Nyquist interval and dealias again.
    truth = velocity.astype(np.float64) + 2.0 * nyquist * folds
    lower = np.float32(nyquist * 0.75)
    moved = np.where(valid, np.floor((truth + lower) / (2.0 * lower)), 0)
    refolded = np.where(valid, truth - 2.0 * lower * moved, np.nan).astype(np.float32)
    refolds = dealias(refolded, valid, lower, True, centered=False)
    residual = (refolds - moved.astype(np.int32))[valid]
    _, counts = np.unique(residual, return_counts=True)
    assert counts.max() >= 0.98 * valid.sum()
