"""The Python examples of the README run as written, from the checkout, with the test data beside it."""

import pathlib
import subprocess
import sys
import textwrap

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]


def python_examples():
    """The indented code blocks of the README's "From Python" section, each as one program."""
    text = (ROOT / "README.md").read_text()
    section = text[text.index("## From Python"):]
    section = section[:section.index("\n## ", 1)]
    blocks, lines = [], []
    for line in section.splitlines():
        # A code block is indented 4 spaces past its paragraph: 4 at top level, 6 inside a list item.
        if line.startswith("    ") and not line.lstrip().startswith("- ") or (lines and not line.strip()):
            lines.append(line)
        elif lines:
            blocks.append(textwrap.dedent("\n".join(lines)))
            lines = []
    if lines:  # the section may end with a block
        blocks.append(textwrap.dedent("\n".join(lines)))
    return blocks


def test_the_section_has_its_examples():
    assert len(python_examples()) == 4


@pytest.mark.parametrize("code", python_examples())
def test_python_example_runs_as_written(code):
    if not (ROOT.parent / "shared" / "testdata").is_dir():
        pytest.skip("the examples read ../shared/testdata beside the checkout")
    subprocess.run([sys.executable, "-c", code], cwd=ROOT, check=True, timeout=120)


def test_the_decode_example_reads_every_level2_file_wrapped_or_not(testdata):
    # Six of the eleven come gzip- or bzip2-wrapped; a shell user cannot apply the module's hint to unwrap them.
    summary = ROOT / "python" / "examples" / "summary.py"
    files = sorted(path for path in (testdata / "nexrad-level2").iterdir() if path.is_file())
    for path in files:
        done = subprocess.run([sys.executable, str(summary), str(path)], capture_output=True, text=True, timeout=120)
        assert done.returncode == 0, (path.name, done.stderr)
        wrapped = path.suffix in (".gz", ".bz2")
        assert done.stdout.startswith(f"{path} is ") == wrapped, (path.name, done.stdout[:200])
