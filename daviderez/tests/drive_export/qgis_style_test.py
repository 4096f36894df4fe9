"""QGIS itself, headless, opens the GeoPackage export of the bundled drive:
its layer's default style is ours (categorised on "class", seven
categories in the class colours with the legend's texts), and a rendering
of it shows each point in its class colour.

    QT_QPA_PLATFORM=offscreen /usr/bin/python3 qgis_style_test.py DAVIDEREZ EXAMPLES_DIR [PICTURE.png]

With PICTURE.png the rendering is also saved there (the README's picture:
scripts/screenshot-drive-export).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from qgis.core import (QgsApplication, QgsMapRendererParallelJob, QgsMapSettings, QgsRectangle,
                       QgsVectorLayer)
from qgis.PyQt.QtCore import QSize
from qgis.PyQt.QtGui import QColor

DAVIDEREZ = EXAMPLES = PICTURE = None

# The first scheme's class colours, classes 1 to 7: black, white, blue,
# cyan, green, yellow, red, and the legend's texts for RxLev.
CLASSES = [
    ("1", "#000000", "1: below -80 dBm"), ("2", "#ffffff", "2: -80 to -75 dBm"),
    ("3", "#0000ff", "3: -74 to -69 dBm"), ("4", "#00ffff", "4: -68 to -63 dBm"),
    ("5", "#00ff00", "5: -62 to -57 dBm"), ("6", "#ffff00", "6: -56 to -51 dBm"),
    ("7", "#ff0000", "7: -50 dBm and above"),
]


class GeoPackageInQgis(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        shutil.copy(os.path.join(EXAMPLES, "trace_covsm.log"), cls.dir)
        cls.gpkg = os.path.join(cls.dir, "trace_covsm.gpkg")
        subprocess.run([DAVIDEREZ, "export", "--source", os.path.join(cls.dir, "trace_covsm.log"),
                        "--to", "gpkg"], check=True, capture_output=True)
        cls.layer = QgsVectorLayer(cls.gpkg + "|layername=drive", "drive", "ogr")

    @classmethod
    def tearDownClass(cls):
        del cls.layer
        shutil.rmtree(cls.dir)

    def test_the_default_style_is_categorised_on_class_in_the_class_colours(self):
        self.assertTrue(self.layer.isValid())
        self.assertEqual(self.layer.crs().authid(), "EPSG:4326")
        renderer = self.layer.renderer()
        self.assertEqual(renderer.type(), "categorizedSymbol")
        self.assertEqual(renderer.classAttribute(), "class")
        got = [(str(c.value()), c.symbol().color().name(), c.label()) for c in renderer.categories()]
        self.assertEqual(got, CLASSES)

    def test_a_rendering_shows_each_point_in_its_class_colour(self):
        settings = QgsMapSettings()
        settings.setLayers([self.layer])
        settings.setDestinationCrs(self.layer.crs())
        extent = QgsRectangle(self.layer.extent())
        extent.grow(0.002)
        settings.setExtent(extent)
        settings.setOutputSize(QSize(1200, 500))
        settings.setBackgroundColor(QColor("#c0c0c0"))
        job = QgsMapRendererParallelJob(settings)
        job.start()
        job.waitForFinished()
        image = job.renderedImage()
        if PICTURE:
            image.save(PICTURE)
        transform = settings.mapToPixel()
        colours = {value: colour for value, colour, _ in CLASSES}
        checked = 0
        # Points that overlap a later neighbour may be hidden under it; the
        # last point drawn at a pixel shows there.
        shown = {}
        for feature in self.layer.getFeatures():
            pixel = transform.transform(feature.geometry().asPoint())
            shown[(round(pixel.x()), round(pixel.y()))] = str(feature["class"])
        for (x, y), value in shown.items():
            got = image.pixelColor(x, y).name()
            self.assertEqual(got, colours[value], f"point at {x},{y} of class {value}")
            checked += 1
        self.assertGreater(checked, 50)
        self.assertEqual(image.pixelColor(2, 2).name(), "#c0c0c0")


class SitesGeoPackageInQgis(unittest.TestCase):
    def test_sites_are_coloured_by_region_and_labelled(self):
        scratch = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, scratch)
        gpkg = os.path.join(scratch, "sites.gpkg")
        subprocess.run([DAVIDEREZ, "export", "--sites", os.path.join(EXAMPLES, "trace_dozo221.log"),
                        "--to", "gpkg", "--output", gpkg], check=True, capture_output=True)
        layer = QgsVectorLayer(gpkg + "|layername=sites", "sites", "ogr")
        self.assertTrue(layer.isValid())
        renderer = layer.renderer()
        self.assertEqual(renderer.type(), "categorizedSymbol")
        self.assertEqual(renderer.classAttribute(), "region")
        regions = sorted({f["region"] for f in layer.getFeatures()})
        self.assertEqual([c.value() for c in renderer.categories()], regions)
        colours = {c.symbol().color().name() for c in renderer.categories()}
        self.assertEqual(len(colours), len(regions))
        self.assertTrue(layer.labelsEnabled())
        self.assertEqual(layer.labeling().settings().fieldName, "label")
        del layer


if __name__ == "__main__":
    DAVIDEREZ, EXAMPLES = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2])
    PICTURE = os.path.realpath(sys.argv[3]) if len(sys.argv) > 3 else None
    QgsApplication.setPrefixPath("/usr", True)
    app = QgsApplication([], False)
    app.initQgis()
    result = unittest.main(argv=sys.argv[:1], verbosity=2, exit=False).result
    app.exitQgis()
    sys.exit(0 if result.wasSuccessful() else 1)
