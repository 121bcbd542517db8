"""Times whole reads of every case with one reader; writes medians to a JSON file.

Usage: python timing.py READER OUT.json [REPEATS [UNTIMED]]; READER is vorlan (project
environment), pyart, metpy or xradar (peer environment). A whole read starts from the file
(or the chunk files) on disk and ends when every moment of every sweep is a NumPy
array; each case is read UNTIMED times (default once) untimed, then REPEATS times.
"""

import io
import json
import logging
import os
import statistics
import sys
import time
import warnings

import cases


def _vorlan_reader():
    import vorlan_read

    def read(case):
        vorlan_read.take_sweeps(vorlan_read.read_volume(case))
    return read


def _pyart_reader():
    os.environ.setdefault("PYART_QUIET", "1")
    import pyart
    warnings.simplefilter("ignore")

    def read(case):
        source = io.BytesIO(case.data()) if case.kind == "chunks" else str(case.path)
        radar = pyart.io.read_nexrad_archive(source)
        for field in radar.fields.values():
            field["data"]  # noqa: B018 (fields may load lazily; all are taken here)
    return read


def _metpy_reader():
    import metpy.io
    logging.disable(logging.CRITICAL)

    def read(case):
        source = io.BytesIO(case.data()) if case.kind == "chunks" else str(case.path)
        metpy.io.Level2File(source)
    return read


def _xradar_reader():
    import xradar
    warnings.simplefilter("ignore")  # its Level II entry point warns that it is deprecated

    def read(case):
        xradar.io.open_nexradlevel2_datatree(case.xradar_input()).load()  # loads lazy groups
    return read


READERS = {"vorlan": _vorlan_reader, "pyart": _pyart_reader, "metpy": _metpy_reader, "xradar": _xradar_reader}


def main(readers=READERS, all_cases=cases.all_cases):
    reader_name, target = sys.argv[1], sys.argv[2]
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    untimed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    read = readers[reader_name]()
    load_before = os.getloadavg()[0]
    results = {}
    for case in all_cases():
        seconds = []
        try:
            for _ in range(untimed):
                read(case)
            for _ in range(repeats):
                start = time.perf_counter()
                read(case)
                seconds.append(time.perf_counter() - start)
        except Exception as error:  # a refused file has no time
            results[case.name] = {"error": f"{type(error).__name__}: {error}"}
            continue
        results[case.name] = {"median_s": statistics.median(seconds), "runs": seconds}
        print(f"{reader_name}: {case.name} {statistics.median(seconds) * 1000:.1f} ms",
              flush=True)
    with open(target, "w") as stream:
        json.dump({"reader": reader_name, "threads": os.environ.get("VORLAN_NUM_THREADS"),
                   "load": [load_before, os.getloadavg()[0]], "results": results},
                  stream, indent=1)


if __name__ == "__main__":
    main()
