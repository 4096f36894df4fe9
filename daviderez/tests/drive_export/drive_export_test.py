"""Exports of a measurement log read back by readers no one here wrote:
GDAL's ogrinfo (counts, field names and types, extent, EPSG:4326) for every
format, GPSBabel (the GPX track with its times), and GDAL's library for the
values of a table of records, in the C and a German locale.

    /usr/bin/python3 drive_export_test.py DAVIDEREZ EXAMPLES_DIR

A missing reader or locale is a failure, not a skip: scripts/install-deps
installs them.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from osgeo import ogr

ogr.UseExceptions()

DAVIDEREZ = EXAMPLES = None

FORMATS = {"gpkg": ".gpkg", "geojson": ".geojson", "kml": ".kml", "gpx": ".gpx", "csv": ".csv"}

# The point fields every format but GPX and KML carries with these types,
# as ogrinfo names them; CSV has its own (the time as text, the position as
# two columns).
POINT_FIELDS = [
    ("line", "Integer"), ("time", "DateTime"), ("network", "String"), ("rxlev_dbm", "Integer"),
    ("rxqual", "Integer"), ("class", "Integer"), ("colour", "String"), ("colour_rgb", "String"),
    ("note", "String"), ("overlay", "String"), ("symbol", "Integer"),
]


def run(args, env=None, check=True):
    done = subprocess.run(args, capture_output=True, text=True, env=env)
    if check and done.returncode != 0:
        raise AssertionError(f"{args} failed ({done.returncode}): {done.stderr}")
    return done


def read_text(path, encoding="utf-8"):
    with open(path, encoding=encoding) as f:
        return f.read()


def log_points(path):
    """(longitude, latitude) of every line with both coordinates."""
    points = []
    with open(path, encoding="latin-1") as log:
        for line in log:
            fields = re.split(r"[\t ;]+", line.strip())
            if len(fields) > 4 and fields[3][:1] in "EW" and fields[4][:1] in "NS" and fields[3][1:]:
                points.append((float(fields[3][1:10].replace(",", ".")),
                               float(fields[4][1:10].replace(",", "."))))
    return points


def ogrinfo_layers(path, *options):
    """{layer: {"count", "extent", "epsg", "fields"}} as `ogrinfo -so -al` tells."""
    text = run(["ogrinfo", "-ro", "-so", "-al", *options, path]).stdout
    layers = {}
    for block in text.split("\nLayer name: ")[1:]:
        name = block.split("\n", 1)[0]
        info = {"fields": re.findall(r"^(\w+): (\w+)", block.split("Geometry Column", 1)[-1]
                                     if "Geometry Column" in block else block, re.M)}
        count = re.search(r"^Feature Count: (\d+)", block, re.M)
        info["count"] = int(count.group(1)) if count else None
        extent = re.search(r"^Extent: \(([-\d.]+), ([-\d.]+)\) - \(([-\d.]+), ([-\d.]+)\)", block, re.M)
        info["extent"] = tuple(float(v) for v in extent.groups()) if extent else None
        info["epsg"] = 'ID["EPSG",4326]' in block
        layers[name] = info
    return layers


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        shutil.copy(os.path.join(EXAMPLES, "trace_covsm.log"), self.dir)
        self.log = os.path.join(self.dir, "trace_covsm.log")

    def export(self, fmt, *options, log=None, env=None):
        out = os.path.join(self.dir, "out" + FORMATS[fmt])
        done = run([DAVIDEREZ, "export", "--source", log or self.log, "--to", fmt,
                    "--output", out, *options], env=env)
        return out, done


class EveryFormatInOgrinfo(Scratch):
    def test_counts_fields_extent_and_crs(self):
        points = log_points(self.log)
        self.assertGreater(len(points), 50)
        lons, lats = [p[0] for p in points], [p[1] for p in points]
        extent = (min(lons), min(lats), max(lons), max(lats))
        for fmt in FORMATS:
            with self.subTest(fmt=fmt):
                out, done = self.export(fmt)
                self.assertIn(f"{len(points)} points written", done.stdout)
                if fmt == "csv":
                    layers = ogrinfo_layers(out, "-oo", "X_POSSIBLE_NAMES=longitude",
                                            "-oo", "Y_POSSIBLE_NAMES=latitude", "-oo", "AUTODETECT_TYPE=YES")
                else:
                    layers = ogrinfo_layers(out)
                points_layer = {"gpx": "track_points", "kml": None}.get(fmt, "out" if fmt == "csv" else "drive")
                if fmt == "kml":
                    classes = [n for n in layers if n.startswith("class ")]
                    self.assertEqual(len(classes), 7, layers.keys())
                    self.assertEqual(sum(layers[n]["count"] for n in classes), len(points))
                    self.assertIn("route", layers)
                    for n in classes:
                        if layers[n]["count"]:
                            self.assertTrue(layers[n]["epsg"], n)
                    continue
                info = layers[points_layer]
                self.assertEqual(info["count"], len(points))
                for got, want in zip(info["extent"], extent):
                    self.assertAlmostEqual(got, want, places=6)
                names = dict(info["fields"])
                if fmt == "csv":
                    self.assertEqual(names["time"], "DateTime")  # ISO text, typed by the reader
                    self.assertEqual(names["longitude"], "Real")
                else:
                    self.assertTrue(info["epsg"], fmt)
                for field, kind in POINT_FIELDS:
                    if fmt == "gpx":  # the values are the track points' extensions
                        field = "time" if field == "time" else "ogr_" + field
                    self.assertIn(field, names, fmt)
                    if fmt in ("gpkg", "geojson"):
                        self.assertEqual(names[field], kind, f"{fmt} {field}")
                if fmt == "gpkg":
                    self.assertEqual(layers["layer_styles"]["count"], 1)
                if fmt == "gpx":
                    notes = sum(1 for line in read_text(self.log, "latin-1").splitlines()
                                if len(re.split(r"[\t ;]+", line.strip())) > 10 and " E" in line)
                    self.assertEqual(layers["waypoints"]["count"], notes)

    def test_gpsbabel_reads_the_track_with_its_times(self):
        out, _ = self.export("gpx")
        track = run(["gpsbabel", "-t", "-i", "gpx", "-f", out, "-o", "unicsv", "-F", "-"]).stdout
        rows = track.strip().split("\n")
        self.assertEqual(rows[0], "No,Latitude,Longitude,Date,Time")
        self.assertEqual(len(rows) - 1, len(log_points(self.log)))
        self.assertTrue(rows[1].endswith(",2026/03/04,08:15:00"), rows[1])
        for row in rows[1:]:
            self.assertRegex(row, r",2026/03/04,\d\d:\d\d:\d\d$")
        # The drive loses its fix once and its receiver restarts once: three
        # segments.
        self.assertEqual(read_text(out).count("<trkseg>"), 3)

    def test_kml_refers_to_nothing_outside(self):
        out, _ = self.export("kml")
        text = read_text(out)
        self.assertNotIn("<href>", text)
        self.assertNotIn("<Icon>", text)
        # The one address is the namespace's name, which nothing fetches.
        self.assertEqual(re.findall(r"https?://[^\"<\s]*", text), ["http://www.opengis.net/kml/2.2"])
        self.assertIn("<IconStyle>", text)
        self.assertIn("<color>ffffff00</color>", text)  # cyan as KML writes it (aabbggrr)


# A log whose records show what an export must keep as the log has it.
TABLE_LOG = (
    b"T9 2026-03-04 23:59:50 start - - - 26202 RxLev RxQual head line\n"
    b"T9 23:59:58 3D E9,950000 N53,550000 9 7 26202 75 3\n"          # an ordinary record
    b"T9 23:59:59 3D E9,951000 N53,551000 9 7 26202 81\n"            # no RxQual
    b"T9 00:00:02 3D E9,952000 N53,552000 9 7 26202 60 8 \"<&\xbb\"> Stra\xdfe\n"  # RxQual 8, a note
    b"T9 00:00:03 3D x y 9 7 26202 60 1 lost\n"                       # no position
    b"T9 00:00:04 3D E9.953 N53.553 9 7 26203 50 2\n"                 # another network
    b"T9 00:00:05 3D Eabc N53.553 9 7 26202 50 2\n"                   # drawn, but no degrees
)

# line, time, network, rxlev_dbm, rxqual, class, colour, note, lon, lat
TABLE_EXPECTED = [
    (2, "2026-03-04T23:59:58", "26202", -75, 3, 2, "white", "", 9.95, 53.55),
    (3, "2026-03-04T23:59:59", "26202", -81, None, 1, "black", "", 9.951, 53.551),
    (4, "2026-03-05T00:00:02", "26202", -60, None, 5, "green", "\"<&\u00bb\">Stra\u00dfe", 9.952, 53.552),
    (6, "2026-03-05T00:00:04", "26203", -50, 2, 1, "black", "", 9.953, 53.553),
]


def read_points(path, layer_name=None, prefix=""):
    """The table's columns of every point, as GDAL reads them back. A GPX
    reader sees the values as extensions (`prefix` "ogr_") and types them
    by their look, so the network comes back as a number there."""
    data = ogr.Open(path)
    layer = data.GetLayerByName(layer_name) if layer_name else data.GetLayer(0)
    rows = []
    for feature in layer:
        def g(name):
            return feature.GetField(name if name == "time" else prefix + name)
        point = feature.GetGeometryRef()
        # "2026/03/04 23:59:58" as ISO 8601
        time = feature.GetFieldAsString("time").replace("/", "-").replace(" ", "T")
        rxqual = g("rxqual")
        rows.append((int(g("line")), time, str(g("network")), int(g("rxlev_dbm")),
                     None if rxqual in (None, "") else int(rxqual), int(g("class")), g("colour"),
                     g("note") or "", round(point.GetX(), 6), round(point.GetY(), 6)))
    return rows


class ValuesAsTheLogHasThem(Scratch):
    def test_table_of_records_in_c_and_german_locale(self):
        locales = run(["locale", "-a"]).stdout.lower()
        self.assertRegex(locales, r"de_de\.utf-?8", "no German locale (scripts/install-deps)")
        log = os.path.join(self.dir, "table.log")
        with open(log, "wb") as f:
            f.write(TABLE_LOG)
        for locale in ("C", "de_DE.UTF-8"):
            env = dict(os.environ, LC_ALL=locale)
            for fmt, layer in (("gpkg", None), ("geojson", None), ("gpx", "track_points"), ("csv", None)):
                with self.subTest(locale=locale, fmt=fmt):
                    out, done = self.export(fmt, "--net-filter", log=log, env=env)
                    self.assertIn("1 drawn records left out", done.stderr)
                    if fmt == "csv":
                        self.assertEqual(self.csv_rows(out), TABLE_EXPECTED)
                        continue
                    self.assertEqual(read_points(out, layer, "ogr_" if fmt == "gpx" else ""),
                                     TABLE_EXPECTED)

    def csv_rows(self, path):
        rows = []
        data = ogr.Open(path)  # the layer lives only as long as its data set
        for feature in data.GetLayer(0):
            g = feature.GetField
            rows.append((int(g("line")), g("time"), g("network"), int(g("rxlev_dbm")),
                         int(g("rxqual")) if g("rxqual") else None, int(g("class")), g("colour"),
                         g("note") or "", round(float(g("longitude")), 6), round(float(g("latitude")), 6)))
        return rows

    def test_the_gpx_cuts_segments_at_a_lost_fix_and_a_gap_in_time(self):
        log = os.path.join(self.dir, "gaps.log")
        with open(log, "wb") as f:
            f.write(b"G 2026-03-04 08:00:00 start\n"
                    b"G 08:00:00 3D E9,950 N53,550 9 7 26202 75 3\n"
                    b"G 08:00:04 3D E9,951 N53,550 9 7 26202 75 3\n"
                    b"G 08:00:08 3D - - 9 7 26202 75 3\n"          # the fix is lost
                    b"G 08:00:12 3D E9,952 N53,550 9 7 26202 75 3\n"
                    b"G 08:01:12 3D E9,953 N53,550 9 7 26202 75 3\n"  # 60 s: the same segment
                    b"G 08:02:13 3D E9,954 N53,550 9 7 26202 75 3\n")  # 61 s: a new one
        out, _ = self.export("gpx", log=log)
        text = read_text(out)
        segments = [s.count("<trkpt") for s in text.split("<trkseg>")[1:]]
        self.assertEqual(segments, [2, 2, 1])
        self.assertEqual(text.count("<trk>"), 1)


def overlay_symbols(path):
    """(kind, longitude, latitude, text) of each symbol of an overlay, in order."""
    symbols, current = [], None
    for line in read_text(path, "latin-1").replace("\r", "").split("\n"):
        if line.startswith("[Symbol "):
            current = {}
            symbols.append(current)
        elif line.startswith("[") or current is None:
            current = None
        elif "=" in line:
            key, value = line.split("=", 1)
            current[key] = value
    return [(s["Typ"], float(s["XKoord"]), float(s["YKoord"]), s.get("Text", "")) for s in symbols]


class OverlayAndSymbolAsTheTrackRunWritesThem(Scratch):
    def test_each_point_names_the_file_and_symbol_its_dot_is_in(self):
        options = ["--max-symbols", "25", "--scheme", "2", "--hysteresis", "2"]
        run([DAVIDEREZ, "track", "--source", self.log, "--output-dir", self.dir, *options])
        dots = {}
        for name in sorted(os.listdir(self.dir)):
            if name.endswith(".ovl"):
                for number, (kind, x, y, _) in enumerate(overlay_symbols(os.path.join(self.dir, name)), 1):
                    if kind == "6":
                        dots[(name, number)] = (x, y)
        self.assertGreater(len({name for name, _ in dots}), 3)
        out, _ = self.export("geojson", *options)
        data = ogr.Open(out)
        exported = {}
        for feature in data.GetLayer(0):
            point = feature.GetGeometryRef()
            exported[(feature.GetField("overlay"), feature.GetField("symbol"))] = (point.GetX(), point.GetY())
        self.assertEqual(exported.keys(), dots.keys())
        for key, (x, y) in dots.items():
            self.assertAlmostEqual(exported[key][0], x, delta=1e-9, msg=key)
            self.assertAlmostEqual(exported[key][1], y, delta=1e-9, msg=key)


class SitesAsTheOverlayHasThem(Scratch):
    """The overlay of the same list is the oracle: its markers' positions in
    order, and its labels' texts."""

    def test_every_format_has_the_overlays_markers_and_labels(self):
        shutil.copy(os.path.join(EXAMPLES, "trace_dozo221.log"), self.dir)
        listed = os.path.join(self.dir, "trace_dozo221.log")
        overlay = os.path.join(self.dir, "detailed.ovl")
        run([DAVIDEREZ, "sites", "--source", listed, "--mode", "2", "--target", overlay])
        symbols = overlay_symbols(overlay)
        markers = [(x, y) for kind, x, y, _ in symbols if kind == "6"]
        labels = [text for kind, _, _, text in symbols if kind == "2"]
        self.assertEqual((len(markers), len(labels)), (44, 11))
        for fmt, layer in (("gpkg", "sites"), ("geojson", "sites"), ("gpx", "waypoints"), ("csv", None)):
            with self.subTest(fmt=fmt):
                out = os.path.join(self.dir, "sites" + FORMATS[fmt])
                done = run([DAVIDEREZ, "export", "--sites", listed, "--detailed", "--to", fmt,
                            "--output", out])
                self.assertIn("44 points of 13 sites", done.stdout)
                self.assertIn("1 site has a cell value that is not two 7-digit numbers", done.stderr)
                prefix = "ogr_" if fmt == "gpx" else ""
                data = ogr.Open(out)
                rows = []
                for feature in (data.GetLayerByName(layer) if layer else data.GetLayer(0)):
                    g = lambda name: feature.GetField(prefix + name)
                    if fmt == "csv":
                        position = (float(g("longitude")), float(g("latitude")))
                    else:
                        point = feature.GetGeometryRef()
                        position = (point.GetX(), point.GetY())
                    # GPX's reader types extensions by their look: 1230 comes back a number.
                    rows.append((position, g("site"), g("region"), g("cell") or "", str(g("label") or ""),
                                 int(g("unclear") in (1, "1", True))))
                self.assertEqual(len(rows), len(markers))
                # The overlay writes eight decimals.
                for (got, want) in zip([r[0] for r in rows], markers):
                    self.assertAlmostEqual(got[0], want[0], delta=1e-8)
                    self.assertAlmostEqual(got[1], want[1], delta=1e-8)
                self.assertEqual([r[4] for r in rows if not r[3]], labels)
                self.assertEqual([r[3] for r in rows[:4]], ["A", "B", "C", ""])
                unclear = sorted({(r[1], r[3]) for r in rows if r[5]})
                self.assertEqual(unclear, [("BER0145502", c) for c in ("", "A", "B", "C")])
                self.assertTrue(all(r[2] == r[1][:3] for r in rows))
                if fmt == "gpkg":
                    self.assertEqual(dict(ogrinfo_layers(out)["sites"]["fields"])["easting"], "Integer")
                del data

    def test_without_detail_one_point_per_site_labelled_with_the_whole_id(self):
        shutil.copy(os.path.join(EXAMPLES, "trace_dozo221.log"), self.dir)
        listed = os.path.join(self.dir, "trace_dozo221.log")
        out = os.path.join(self.dir, "sites.kml")
        done = run([DAVIDEREZ, "export", "--sites", listed, "--with-id", "--to", "kml", "--output", out])
        self.assertIn("11 points of 13 sites", done.stdout)
        text = read_text(out)
        self.assertIn("<name>HAM0112301</name>", text)
        self.assertNotIn("<href>", text)
        layers = ogrinfo_layers(out)
        self.assertEqual(layers["sites"]["count"], 11)
        self.assertTrue(layers["sites"]["epsg"])


class OutputGuard(Scratch):
    def test_refuses_to_replace_what_it_reads_or_another_kind_of_file(self):
        cases = [
            (["--output", self.log], "which this run reads"),
            (["--output", os.path.join(self.dir, "trace_covsm.log")], "which this run reads"),
        ]
        other = os.path.join(self.dir, "m.ovl")
        with open(other, "w") as f:
            f.write("keep")
        cases.append((["--output", other], "which does not end in .gpkg"))
        for options, message in cases:
            with self.subTest(options=options):
                done = run([DAVIDEREZ, "export", "--source", self.log, "--to", "gpkg", *options], check=False)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
        self.assertEqual(read_text(other), "keep")

    def test_usage_errors(self):
        cases = [
            (["--source", "x.log", "--to", "shp"], "takes gpkg, geojson, kml, gpx or csv"),
            (["--to", "gpkg", "--pos-filter", "5", "a.ovl"], "option '--pos-filter' needs '--source'"),
            (["--source", "x.log", "--to", "gpkg", "a.ovl"], "no overlay file may be given too"),
            (["--source", "x.log", "--to", "gpkg", "--scheme", "7"], "--scheme"),
            (["--source", "x.log", "--sites", "y.log", "--to", "gpkg"], "cannot be given together"),
            (["--sites", "y.log", "--to", "gpkg", "--pos-filter", "5"], "needs '--source', not '--sites'"),
            (["--source", "x.log", "--to", "gpkg", "--detailed"], "option '--detailed' needs '--sites'"),
            (["--to", "kml", "--with-id", "a.ovl"], "option '--with-id' needs '--sites'"),
            (["--sites", "y.log", "--to", "ovl"], "takes gpkg, geojson, kml, gpx or csv with '--sites'"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                done = run([DAVIDEREZ, "export", *args], check=False)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)

    def test_default_output_beside_the_log_and_no_temporary_file_left(self):
        done = run([DAVIDEREZ, "export", "--source", self.log, "--to", "gpkg"])
        self.assertIn(os.path.join(self.dir, "trace_covsm.gpkg"), done.stdout)
        self.assertEqual(sorted(os.listdir(self.dir)), ["trace_covsm.gpkg", "trace_covsm.log"])

    def test_a_read_only_file_is_not_replaced_and_a_replaced_one_keeps_its_bits(self):
        out = os.path.join(self.dir, "drive.gpkg")
        with open(out, "w") as f:
            f.write("old")
        os.chmod(out, 0o444)  # no write bit: refused for root too
        done = run([DAVIDEREZ, "export", "--source", self.log, "--to", "gpkg", "--output", out], check=False)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("it is read-only", done.stderr)
        self.assertEqual(read_text(out), "old")
        os.chmod(out, 0o640)
        run([DAVIDEREZ, "export", "--source", self.log, "--to", "gpkg", "--output", out])
        self.assertEqual(os.stat(out).st_mode & 0o777, 0o640)
        self.assertEqual(ogrinfo_layers(out)["drive"]["count"], len(log_points(self.log)))

    def test_a_failed_write_leaves_the_old_file(self):
        # A path through a regular file cannot be created, not even by root.
        blocked = os.path.join(self.dir, "trace_covsm.log", "out.gpkg")
        done = run([DAVIDEREZ, "export", "--source", self.log, "--to", "gpkg", "--output", blocked],
                   check=False)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("Cannot write file", done.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["trace_covsm.log"])
        done = run([DAVIDEREZ, "export", "--source", os.path.join(self.dir, "none.log"), "--to", "csv"],
                   check=False)
        self.assertEqual(done.returncode, 1)
        self.assertIn("Nothing to do. No input file found.", done.stderr)


if __name__ == "__main__":
    DAVIDEREZ, EXAMPLES = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    for tool in ("ogrinfo", "gpsbabel"):
        if not shutil.which(tool):
            sys.exit(f"FAIL: {tool} is not installed (scripts/install-deps)")
    unittest.main(argv=sys.argv[:1], verbosity=2)
