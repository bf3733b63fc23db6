// The one way a level or loudness figure is written as text for people: one
// decimal, "." as the decimal point whatever the locale. Shared by the live
// meters' tooltips, the viewer's values panel and plot tooltip, and the import's
// result file, so that the same figure reads the same everywhere.
#pragma once

#include <string>

// "-23.0", "5.0", "-144.0". A figure that rounds to zero is "0.0", never
// "-0.0". Non-finite values give "inf", "-inf", "nan".
std::string FigureText(double value);
