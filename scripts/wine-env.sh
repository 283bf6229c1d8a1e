# Sourced, not run. Sets up what Windows programs need under wine: a private
# prefix under build/, code page 936, and an X display. Functions:
#   wine_env_init    set WINEPREFIX, LC_ALL, WINEDEBUG; create the prefix once
#   wine_display_up  start Xvfb on a free display unless DISPLAY works already
#   wine_env_down    stop what wine_display_up and the prefix started
# Variables: TESSARK_WINEPREFIX (default build/windows/wine-prefix, the
# tests' prefix).

_tessark_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
_tessark_started_xvfb=""

wine_env_init() {
  export WINEPREFIX="${TESSARK_WINEPREFIX:-${WINEPREFIX:-$_tessark_root/build/windows/wine-prefix}}"
  export WINEARCH=win32
  export WINEDEBUG="${WINEDEBUG:--all}"
  export LC_ALL=zh_CN.UTF-8
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    # A crashing test program ends at once instead of waiting on a dialog.
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || true
    wine_unmanaged_windows
    wineserver -w || true
  fi
}

# The test display has no window manager: wine would wait two seconds for one
# each time a managed window is hidden or destroyed. Unmanaged windows go at
# once.
wine_unmanaged_windows() {
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
}

wine_display_up() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  local n
  for n in $(seq 90 140); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
      _tessark_started_xvfb=$!
      export DISPLAY=":$n"
      local i
      for i in $(seq 1 100); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.05
      done
      echo "wine-env: Xvfb on :$n did not start" >&2
      return 1
    fi
  done
  echo "wine-env: no free X display number" >&2
  return 1
}

# Starts the prefix's wine server and background services now, detached
# from our output: services started by a test's wine would inherit the
# test's pipes and keep CTest waiting for them to close.
wine_services_up() {
  wineserver -p
  # Prefixes made before the setting existed get it too, from this server.
  if ! grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    wine_unmanaged_windows
  fi
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}

wine_env_down() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "$_tessark_started_xvfb" ]; then
    kill "$_tessark_started_xvfb" 2>/dev/null || true
    wait "$_tessark_started_xvfb" 2>/dev/null || true
    _tessark_started_xvfb=""
  fi
}
