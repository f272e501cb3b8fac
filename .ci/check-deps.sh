#!/usr/bin/env bash
# The folder rules of DESIGN.md ("Which code may use what"):
#   .ci/check-deps.sh                 the sources: the Qt modules each folder finds, links or includes (with the
#                                     module or the bare class name, quoted or not, in any C++ source or header),
#                                     and the links and includes between our own folders
#   .ci/check-deps.sh --built BUILD   the built deliverables of the Qt-free folders need no Qt library (ldd)
#   .ci/check-deps.sh --self-test     the checks find exactly the faults planted in tests/data/check-deps
# The table itself is in check_deps.py.
set -euo pipefail
exec python3 "$(dirname "$0")/check_deps.py" "$@"
