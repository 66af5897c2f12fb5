#!/usr/bin/env bash
# Installs what is missing, builds, and starts Kinmora on the embedded hospital database.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/build.sh
exec ./build/bin/kinmora
