/*
 * Instantiates TicList's methods and frees tick records before emptying a list.
 */
#include "PlotAxis.h"

#include <wx/listimpl.cpp>
WX_DEFINE_LIST(TicList);

void ClearTicList(TicList& list) {
    for (TicList::compatibility_iterator n = list.GetFirst(); n; n = n->GetNext()) delete n->GetData();
    list.Clear();
}
