# Wine harness, sourced by tools/test, tools/run and tools/wine-exec.
#
#   vumo_wine_env BUILD_DIR     export the environment of the build's private Wine prefix
#   vumo_wine_prefix            create the prefix once (Windows 10, drives mapped on purpose)
#   vumo_wine_map LETTER DIR    map a drive letter to a Linux folder
#   vumo_wine_up / vumo_wine_down   keep one display and one wineserver for a whole run
#   vumo_wine_tool NAME             build one of the harness's small Windows programs
#
# A fresh prefix maps Z: to the Linux root, which a computer-wide name index would walk: it is
# removed, and only C: (the prefix's own), V: (the build tree, so programs run from a drive path)
# and the folders a run names are mapped.

vumo_wine_env() {
  local build=$1
  export VUMO_WINE_DIR=$build/wine
  export WINEPREFIX=$VUMO_WINE_DIR/prefix
  export WINEDEBUG=-all
  # No Mono or Gecko prompts: nothing here uses .NET or the HTML engine. No desktop menu entries
  # either: a shortcut saved below a Start menu folder would start Wine's menu builder, which
  # lingers holding the test's output open (and writes into the harness's home).
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  # Wine maps the profile folders and the recycle bin (the XDG trash) below these.
  export HOME=$VUMO_WINE_DIR/home
  export XDG_DATA_HOME=$HOME/.local/share
  export XDG_CONFIG_HOME=$HOME/.config
  export XDG_CACHE_HOME=$HOME/.cache
  export VUMO_BUILD_DIR=$build
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
}

vumo_wine_map() {
  local letter=${1,,} dir=$2
  ln -sfn "$(cd "$dir" && pwd)" "$WINEPREFIX/dosdevices/$letter:"
}

# Bumped whenever the steps below change, so existing prefixes are made again.
vumo_wine_prefix_recipe=4
vumo_wine_tools=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

vumo_wine_prefix() {
  mkdir -p "$VUMO_WINE_DIR"
  (
    # Several test processes may find the prefix missing at once: one creates it.
    flock 9
    if [ ! -f "$WINEPREFIX/.vumo-ready" ] || [ "$(cat "$WINEPREFIX/.vumo-ready")" != "$vumo_wine_prefix_recipe" ]; then
      rm -rf "$WINEPREFIX"
      wineboot -i </dev/null >/dev/null 2>&1
      wine winecfg -v win10 </dev/null >/dev/null 2>&1
      # A crashing program prints its backtrace and ends, instead of opening a dialog that
      # nobody answers (with a display, the debugger's dialog would hold a test until its timeout).
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
      wineserver -w
      rm -f "$WINEPREFIX/dosdevices/z:"
      # DirectWrite sees the host's fonts only once a GDI program has enumerated them (with Z:
      # gone, so they are registered under paths that stay valid).
      wine "$(vumo_wine_tool wine-fonts -lgdi32 -luser32)" </dev/null >/dev/null 2>&1 || echo "wine harness: no fonts found" >&2
      wineserver -w
      echo "$vumo_wine_prefix_recipe" >"$WINEPREFIX/.vumo-ready"
    fi
    vumo_wine_map v "$VUMO_BUILD_DIR"
  ) 9>"$VUMO_WINE_DIR/prefix.lock"
}

# Starts Xvfb when there is no display; Direct2D targets need one even when they draw offscreen.
vumo_wine_display() {
  [ -n "${DISPLAY:-}" ] && return 0
  local fifo=$VUMO_WINE_DIR/display.fd
  rm -f "$fifo"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  echo $! >"$VUMO_WINE_DIR/xvfb.pid"
  local i
  for i in $(seq 100); do [ -s "$fifo" ] && break; sleep 0.1; done
  [ -s "$fifo" ] || { echo "wine harness: Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -n 1 "$fifo")
}

vumo_wine_up() {
  vumo_wine_prefix
  vumo_wine_display
  # One wineserver for the whole run: without it every test process boots and stops Wine
  # (seconds each). -p keeps it in the foreground, so it runs in the background here.
  (wineserver -p </dev/null >/dev/null 2>&1 &)
  # Wine's own services start now with their output on /dev/null; started by the first test they
  # would inherit ctest's output pipe and keep ctest waiting for them.
  wine wineboot </dev/null >/dev/null 2>&1
  vumo_wine_keep_desktop
}

# Keeps Wine's desktop process in use for the whole run (see wine-desktop.c): otherwise a test
# program that opens a window after an idle spell starts a new one that holds the test's output.
vumo_wine_keep_desktop() {
  local exe ready=$VUMO_WINE_DIR/desktop.ready
  exe=$(vumo_wine_tool wine-desktop -municode -luser32) || return 1
  rm -f "$ready"
  (wine "$exe" 'V:\wine\desktop.ready' </dev/null >/dev/null 2>&1 &)
  local i
  for i in $(seq 300); do [ -f "$ready" ] && return 0; sleep 0.1; done
  echo "wine harness: the desktop did not start" >&2
  return 1
}

# vumo_wine_tool NAME [FLAGS...]: the harness's small Windows program tools/NAME.c, built into the
# prefix's folder when missing or older than its source; prints its path.
vumo_wine_tool() {
  local name=$1
  shift
  local src=$vumo_wine_tools/$name.c exe=$VUMO_WINE_DIR/$name.exe
  if [ ! -f "$exe" ] || [ "$src" -nt "$exe" ]; then
    x86_64-w64-mingw32-gcc-posix -O1 -static "$src" -o "$exe.tmp" "$@" && mv "$exe.tmp" "$exe" || return 1
  fi
  echo "$exe"
}

vumo_wine_down() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -f "$VUMO_WINE_DIR/xvfb.pid" ]; then
    kill "$(cat "$VUMO_WINE_DIR/xvfb.pid")" 2>/dev/null || true
    rm -f "$VUMO_WINE_DIR/xvfb.pid"
  fi
}
