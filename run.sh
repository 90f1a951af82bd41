#!/usr/bin/env bash
# Builds DAWNCALL (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
if [ ! -x build/dawncall ]; then
  echo "Built the schedule core; the program's main window is not part of this build yet, so there is nothing to start." >&2
  exit 0
fi
exec build/dawncall "$@"
