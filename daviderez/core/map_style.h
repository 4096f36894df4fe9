#pragma once
// The default style a GeoPackage layer carries for QGIS: the points
// categorised on their "class" field, each class in the screen colour of its
// colour code and named by its values, as the overlays, the picture and the
// report show them. As QGIS's own style text (QML) and as an OGC Styled
// Layer Descriptor (SLD), for the "layer_styles" table.

#include <string>
#include <vector>

#include "daviderez/core/colour_classes.h"

namespace daviderez {

// One class's entry in a legend: "3: -74 to -69 dBm".
std::string ClassLegendText(int colour_class, const Borders& borders, DataSource source);

std::string ClassStyleQml(const Borders& borders, const ClassColours& colours, DataSource source);
std::string ClassStyleSld(const std::string& layer, const Borders& borders,
                          const ClassColours& colours, DataSource source);

}  // namespace daviderez

namespace daviderez {

// The default style of a layer of sites: the points categorised on their
// "region" field, a colour for each of `regions` (repeating after twelve),
// cells drawn small, and each site labelled with its "label" field.
std::string RegionStyleQml(const std::vector<std::string>& regions);
std::string RegionStyleSld(const std::string& layer, const std::vector<std::string>& regions);

}  // namespace daviderez
