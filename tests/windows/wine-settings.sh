# Sourced by everything that runs Wine for the tests and the pictures: the
# same quiet settings, the same fonts on every machine, and the bounds of a
# Wine step.
#   wine_settings PREFIXES-FOLDER   exports the settings; the fonts'
#                                   configuration lives in that folder

# A Wine step's bound, in seconds: what a first start of Wine needs on a
# loaded 2-core machine, many times over (alone it takes 5 to 6 s). A Wine
# that hangs still fails, within it, and says which step it was.
wine_bound=${BARRAS_WINE_BOUND:-180}
# A window the program should show: how long the driver looks for it, in ms.
wine_window_bound_ms=$(((wine_bound - 30) * 1000))

# Wine's own fonts, and only them: Wine looks fonts up through fontconfig,
# and with the machine's fonts in view "MS Sans Serif" is drawn with whatever
# face a desktop package brought (Liberation, DejaVu, URW, Noto), whose text
# height moves the scaled button. The shops' Windows has the real font.
wine_fonts=/usr/share/wine/fonts

wine_settings() {
  local folder=$1
  # Quiet, no dialog Wine would wait on (Mono's and Gecko's installers), and
  # no menu entries or file associations written into the user's home for
  # the prefix's shortcuts (winemenubuilder).
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEARCH=win64
  # Wine reads the command line and the ANSI code page (1252) from the locale.
  export LC_ALL=C.UTF-8
  [ -f "$wine_fonts/ms_sans_serif.ttf" ] || {
    echo "Wine's fonts are missing from $wine_fonts (package fonts-wine)" >&2
    return 1
  }
  mkdir -p "$folder"
  local conf="$folder/fonts.conf"
  if [ ! -f "$conf" ]; then
    printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n  <dir>%s</dir>\n  <cachedir>%s</cachedir>\n</fontconfig>\n' \
      "$wine_fonts" "$folder/fontconfig-cache" >"$conf.$$"
    mv "$conf.$$" "$conf"
  fi
  export FONTCONFIG_FILE="$conf"
}

# A step of Wine, bounded: wine_step WHAT SECONDS COMMAND... fails saying
# WHAT when it fails or hangs.
wine_step() {
  local what=$1 seconds=$2 status=0
  shift 2
  timeout -k 5 "$seconds" "$@" || status=$?
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "$what hung: not done after $seconds s" >&2
  elif [ "$status" -ne 0 ]; then
    echo "$what failed (status $status)" >&2
  fi
  return "$status"
}
