#!/usr/bin/env bash
# Builds the core library, the C++ tests and the module in one build
# (build/release), and installs the module into .venv.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install_module.sh" --with-tests
