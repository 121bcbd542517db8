"""Compares the _vorlan dumps of the SIGMET cases with Py-ART's and xradar's.

Usage: python sigmet_compare.py OUT_DIR [REPORT.md]. As compare, over the SIGMET cases with
the SIGMET causes; gates are matched by bin number and the range vectors compared apart.
The header facts of each file (as Py-ART's SigmetFile reads them) are there for the causes.
"""

import compare
import sigmet_cases
import sigmet_explanations

PEERS = ("pyart", "xradar")

if __name__ == "__main__":
    compare.main(sigmet_cases.all_cases, PEERS, sigmet_explanations.EXPLANATIONS, reference="headers")
