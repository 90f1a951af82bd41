#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds DAWNCALL (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh build
exec build/dawncall "$@"
