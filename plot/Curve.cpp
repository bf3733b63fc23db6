/*
 * Instantiates the CurveList methods declared in Curve.h.
 */
#include "Curve.h"

#include <wx/listimpl.cpp>
WX_DEFINE_LIST(CurveList);
