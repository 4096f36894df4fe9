#!/usr/bin/env bash
# Exports read back by readers no one here wrote: GDAL's ogrinfo must open
# every GeoJSON, KML and GPX file and find as many features as the overlay
# has markers and texts, within the overlay's extent; GPSBabel must read
# every GPX file back with the same waypoints (position and name), in order.
#
#   export_readers_test.sh DAVIDEREZ EXAMPLES_DIR HOSTILE_OVERLAY
#
# The expectations come from the overlays themselves (an awk reading of the
# well-formed files the converter writes) and, for the hand-edited hostile
# overlay, from the list below. A missing reader is a failure, not a skip:
# scripts/install-deps installs both.
set -u
daviderez=$(realpath "$1")
examples=$(realpath "$2")
hostile=$(realpath "$3")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in ogrinfo gpsbabel; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/install-deps)"; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
cp "$examples"/* .
cp "$hostile" hostile.ovl
"$daviderez" track --max-symbols 40 >/dev/null || fail "track run"
"$daviderez" sites --target single.ovl >/dev/null || fail "sites run"
"$daviderez" sites --mode 2 --with-id --target detailed.ovl >/dev/null || fail "detailed sites run"

# The markers and texts of a well-formed overlay, one per line in file
# order: latitude and longitude with six decimals, then the waypoint name
# (its text, or "Symbol N"), as GPSBabel's unicsv writes them.
waypoints_of() {
  tr -d '\r' <"$1" | awk -F= '
    function flush() {
      if (number != "" && (typ == 2 || typ == 6) && x ~ /^-?[0-9]+(\.[0-9]+)?$/ && y ~ /^-?[0-9]+(\.[0-9]+)?$/) {
        name = text != "" ? text : "Symbol " number
        gsub(/"/, "\"\"", name)
        printf "%.6f,%.6f,\"%s\"\n", y, x, name
      }
      number = ""; typ = ""; x = ""; y = ""; text = ""
    }
    /^\[/ { flush(); if ($0 ~ /^\[Symbol [0-9]+\]$/) { number = $0; gsub(/[^0-9]/, "", number) }; next }
    $1 == "Typ" { typ = $2 } $1 == "XKoord" { x = $2 } $1 == "YKoord" { y = $2 }
    $1 == "Text" { text = substr($0, 6) }
    END { flush() }'
}

# "COUNT WEST SOUTH EAST NORTH" of waypoint lines.
summary_of_waypoints() {
  awk -F, 'NR == 1 { w = e = $2; s = n = $1 }
    { if ($2 < w) w = $2; if ($2 > e) e = $2; if ($1 < s) s = $1; if ($1 > n) n = $1 }
    END { printf "%d %.6f %.6f %.6f %.6f\n", NR, w, s, e, n }'
}

# The same as ogrinfo reports it, all layers together.
summary_by_ogrinfo() {
  ogrinfo -ro -al -so "$1" 2>"$scratch/ogr.err" | awk '
    /^Feature Count:/ { count += $3 }
    /^Extent:/ {
      gsub(/[(),]/, " "); split($0, f, " +")
      if (!seen || f[2] < w) w = f[2]; if (!seen || f[3] < s) s = f[3]
      if (!seen || f[5] > e) e = f[5]; if (!seen || f[6] > n) n = f[6]; seen = 1
    }
    END { printf "%d %.6f %.6f %.6f %.6f\n", count, w, s, e, n }'
  if grep -q ERROR "$scratch/ogr.err"; then cat "$scratch/ogr.err"; return 1; fi
}

# Waypoints as GPSBabel reads them from a GPX file.
waypoints_by_gpsbabel() {
  gpsbabel -i gpx -f "$1" -o unicsv -F - | tail -n +2 | cut -d, -f2-4
}

check() {  # FILE EXPECTED_SUMMARY [EXPECTED_WAYPOINTS_FILE]
  local got
  got=$(summary_by_ogrinfo "$1") || { fail "ogrinfo could not read $1"; return; }
  [ "$got" = "$2" ] || fail "$1: ogrinfo found '$got', the overlay has '$2'"
  if [ $# -ge 3 ]; then
    waypoints_by_gpsbabel "$1" >"$scratch/read.csv" || { fail "gpsbabel could not read $1"; return; }
    diff -u --label "$3" --label "gpsbabel $1" "$3" "$scratch/read.csv" || fail "$1: gpsbabel read other waypoints"
  fi
}

overlays=(*" - 01.ovl" *" - 02.ovl" *" - 03.ovl" single.ovl detailed.ovl)
for overlay in "${overlays[@]}"; do
  [ -f "$overlay" ] || { fail "no overlay $overlay was written"; continue; }
  base=${overlay%.ovl}
  waypoints_of "$overlay" >"$base.expected.csv"
  expected=$(summary_of_waypoints <"$base.expected.csv")
  for format in geojson kml gpx; do
    "$daviderez" export "$overlay" --to "$format" >/dev/null || fail "export $overlay to $format"
  done
  check "$base.geojson" "$expected"
  check "$base.kml" "$expected"
  check "$base.gpx" "$expected" "$base.expected.csv"
done

# All of them in one file of each form.
cat "${overlays[@]/%.ovl/.expected.csv}" >all.expected.csv
all_expected=$(summary_of_waypoints <all.expected.csv)
for format in geojson kml gpx; do
  "$daviderez" export "${overlays[@]}" --to "$format" --output "all.$format" >/dev/null || fail "merged export to $format"
done
check all.geojson "$all_expected"
check all.kml "$all_expected"
check all.gpx "$all_expected" all.expected.csv

# The hand-edited overlay: seven usable markers and texts, quotes,
# ampersands, angle brackets, a tab, a bell and Latin-1 among their words.
printf '%s\n' \
  '53.560000,9.950000,"the last [Symbol 1] wins"' \
  '53.552000,9.936000,"Say ""hi"" & <go> '"'"'now'"'"' \ back"' \
  '7.000000,0.500000,"Straße München © café °C"' \
  '-5.000000,12.500000,"Symbol 4"' \
  '53.560000,9.940000,"Symbol 11"' \
  "-89.999999,0.000000,\"tab	here bell�end </desc>]]>\"" \
  '0.000000,180.000000,"Symbol 13"' >hostile.expected.csv
for format in geojson kml gpx; do
  "$daviderez" export hostile.ovl --to "$format" >/dev/null 2>&1 || fail "export hostile.ovl to $format"
done
hostile_expected="7 -0.000000 -89.999999 180.000000 53.560000"
check hostile.geojson "$hostile_expected"
check hostile.kml "$hostile_expected"
check hostile.gpx "$hostile_expected" hostile.expected.csv
# The 8-bit words arrive as UTF-8 in every reader.
for file in hostile.geojson hostile.kml hostile.gpx; do
  ogrinfo -ro -al "$file" 2>/dev/null | grep -q 'Straße München © café °C' ||
    fail "$file: ogrinfo does not show the Latin-1 text as UTF-8"
done

if [ $failures -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "all exports read back by ogrinfo and gpsbabel"
