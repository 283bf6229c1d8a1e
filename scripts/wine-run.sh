#!/usr/bin/env bash
# Runs one Windows program under wine with the project's environment; CTest
# uses it as the cross-compiling emulator. Starts a display of its own only
# when none is given (scripts/test.sh gives one for the whole run).
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"
wine_env_init
if [ -z "${DISPLAY:-}" ]; then
  trap wine_env_down EXIT
  wine_display_up
  wine_services_up
fi
wine "$@"
