"""Dumps what _vorlan returns for every SIGMET case (project environment).

Usage: python sigmet_dump_vorlan.py OUT_DIR. As dump_vorlan, with read_sigmet on each
file's path; rays in the order the module returns them (azimuth order, elevation for RHI).
"""

import _vorlan

import dump_vorlan
import sigmet_cases


def sigmet_view(case):
    return dump_vorlan.volume_view(_vorlan.read_sigmet(str(case.path)))


if __name__ == "__main__":
    dump_vorlan.main(sigmet_cases.all_cases, sigmet_view)
