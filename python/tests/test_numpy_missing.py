"""Without NumPy's C interface the array getters raise the internal fault, and no grid is lost."""

import os
import subprocess
import sys
import textwrap

from binding_helpers import MODERN, needs

SCRIPT = textwrap.dedent(
    """
    import sys
    import _vorlan

    volume = _vorlan.read_nexrad(sys.argv[1])
    sweep = volume.get_sweep(0)
    moment = sweep.get_moment("DBZH")
    assert "numpy" not in sys.modules
    blocked = ["numpy._core._multiarray_umath", "numpy.core._multiarray_umath"]
    for name in blocked:
        sys.modules[name] = None

    def fault(call):
        try:
            call()
        except Exception as error:
            raise AssertionError(f"an ordinary exception: {error!r}")
        except BaseException as error:
            return error
        raise AssertionError("no fault")

    for call in [moment.data, lambda: sweep.azimuth]:
        error = fault(call)
        assert type(error).__name__ == "InternalFault", type(error)
        assert str(error).startswith("Failed to access NumPy array API capsule"), str(error)
    assert repr(moment).endswith("owned)"), repr(moment)

    for name in blocked:
        del sys.modules[name]
    array = moment.data()
    assert array.shape == moment.shape and repr(moment).endswith("consumed)")
    assert sweep.azimuth.shape == (sweep.num_rays,)
    print("ok")
    """
)


def test_a_failed_numpy_load_keeps_the_grid(datafile):
    needs("read_nexrad")
    path = str(datafile(MODERN))
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    result = subprocess.run([sys.executable, "-c", SCRIPT, path], capture_output=True, text=True, env=env,
                            timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"
