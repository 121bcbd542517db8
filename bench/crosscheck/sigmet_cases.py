"""The SIGMET/IRIS inputs of the cross-check: every file of the test data's sigmet folder.

The RAW files are read by every reader; the two IRIS product files (one gzip-wrapped)
are there to show that each reader refuses them. Plain standard library, like cases.
"""

import cases


def all_cases():
    """Every file of the sigmet folder, in name order, each read from its path."""
    folder = cases.testdata_dir() / "sigmet"
    return [cases.Case(f"sigmet/{path.name}", path, "file")
            for path in sorted(folder.iterdir()) if path.is_file()]


def named_cases(names):
    """The files of the sigmet folder called `names`, in that order."""
    by_name = {case.path.name: case for case in all_cases()}
    unknown = [name for name in names if name not in by_name]
    if unknown:
        raise SystemExit(f"not in the sigmet folder: {', '.join(unknown)}")
    return [by_name[name] for name in names]
