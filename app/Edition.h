// Which edition this build of the application library is. Code outside app/ is
// built once for both editions and asks here instead of testing a compile
// definition of its own.
#pragma once

// True in the viewer edition (VarnelViewer), false in the server edition.
bool IsViewerEdition();

// The edition's build number, shown after the version text.
int EditionBuildNumber();
