# Sourced by the Windows tests: Wine's settings, the shared display, a
# scratch folder, and the checks. CTest gives (tests/windows/CMakeLists.txt):
#   BARRAS_WINE_PREFIXES  the prefixes make-prefixes made (96/, 144/)
#   BARRAS_WINDOWS_BUILD  the Windows build tree (scripts/windows)
#   BARRAS_WINE_DISPLAY   where start-display wrote the shared display
#   BARRAS_LINUX_PROGRAM  the Linux build of the program, whose texts the
#                         Windows one must print too
set -euo pipefail

: "${BARRAS_WINE_PREFIXES:?set by CTest}" "${BARRAS_WINDOWS_BUILD:?set by CTest}"
source "$(dirname "${BASH_SOURCE[0]}")/wine-settings.sh"
wine_settings "$BARRAS_WINE_PREFIXES"
export WINEPREFIX="$BARRAS_WINE_PREFIXES/96"
# Every program on the display the fixture WineDisplay started, the console
# twin and the installer too: a Windows program has a desktop even without a
# window of its own, and Wine's comes from X (start-display says why shared).
: "${BARRAS_WINE_DISPLAY:?set by CTest}"
DISPLAY="$(cat "$BARRAS_WINE_DISPLAY/display")" || { echo "FAILED: no display from start-display" >&2; exit 1; }
export DISPLAY

windows_gui="$BARRAS_WINDOWS_BUILD/app/AtualizaBarras.exe"
windows_console="$BARRAS_WINDOWS_BUILD/app/AtualizaBarras.com"
driver="$BARRAS_WINDOWS_BUILD/driver/WindowsDriver.exe"
main_caption_part="tabela produto"
box_caption="Atualizabarras"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Every Wine call is bounded (wine-settings.sh): a hung Wine fails its test,
# never the run.
wine_bounded() {
  timeout -k 5 "$wine_bound" wine "$@"
}

# The driver, bounded, its report on standard output (see driver/Commands.h).
# What it waits for, it waits for as long as Wine may take to show it.
drive() {
  wine_bounded "$driver" "$@" || fail "the driver could not: $*"
}

expect_equal() { # what expected actual
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

expect_line() { # report line
  grep -qxF -- "$2" <<<"$1" || fail "no line [$2] in:"$'\n'"$1"
}

expect_line_matching() { # report pattern
  grep -qxE -- "$2" <<<"$1" || fail "no line matching [$2] in:"$'\n'"$1"
}

# A folder of the test's own, the program's current folder: the shop's.
folder="$(mktemp -d "${TMPDIR:-/tmp}/barras-windows.XXXXXX")"
cleanups=()
cleanup() {
  local step
  for step in "${cleanups[@]}"; do eval "$step" || true; done
  rm -rf "$folder"
}
trap cleanup EXIT
cd "$folder"

# The same folder as Windows sees it, through Wine's Z: drive.
windows_path() {
  local path=$1
  printf 'Z:%s' "${path//\//\\}"
}

# Starts the window's program in the background; waits for it with
# wait_for_program, which fails when it has not ended within its bound.
start_program() {
  wine_bounded "$windows_gui" "$@" &
  program=$!
  cleanups+=("kill $program 2>/dev/null")
}

wait_for_program() {
  local status=0
  wait "$program" || status=$?
  [ "$status" -ne 124 ] && [ "$status" -ne 137 ] || fail "the program did not end in time"
  program_status=$status
}

# Windows-1252 bytes of a UTF-8 text, as the program prints its texts.
in_ansi() {
  iconv -f UTF-8 -t CP1252 <<<"$1"
}
