"""Compares the _vorlan dumps of the SIGMET cases with Py-ART's and xradar's.

Usage: python sigmet_compare.py OUT_DIR [REPORT.md]. As compare, over the SIGMET cases,
with the SIGMET causes; peer rays are put in _vorlan's order (azimuth, elevation for RHI).
"""

import compare
import sigmet_cases
import sigmet_explanations
import sweepdump

PEERS = ("pyart", "xradar")


def compare_ranges(report, out_dir, case_name, peers):
    """The range vectors themselves, sweep by sweep (compare matches gates by bin number)."""
    ours, ours_info = sweepdump.load(sweepdump.case_file(out_dir, "vorlan", case_name))
    for peer in peers:
        theirs, theirs_info = sweepdump.load(sweepdump.case_file(out_dir, peer, case_name))
        if ours_info["error"] or theirs_info["error"]:
            continue
        peer_sweeps = {s["number"]: s for s in theirs}
        for sweep in ours:
            if sweep["number"] in peer_sweeps:
                compare._compare_vector(report, (case_name, peer), f"sweep {sweep['number']}",
                                        "range vector", sweep["range"],
                                        peer_sweeps[sweep["number"]]["range"],
                                        compare.RANGE_TOLERANCE_M)


if __name__ == "__main__":
    compare.main(sigmet_cases.all_cases, PEERS, sigmet_explanations.EXPLANATIONS,
                 (compare.compare_case, compare_ranges))
