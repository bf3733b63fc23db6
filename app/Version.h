// Version and build of the two editions, shown in window captions, the About box
// and print headers, and compared by the update check.
#pragma once

#define VERSION_TEXT "1.7"

// Each edition counts its own builds.
#define SERVER_BUILD_NUMBER 140
#define VIEWER_BUILD_NUMBER 137

#if defined(VARNEL_VIEWER_EDITION)
#define BUILD_NUMBER VIEWER_BUILD_NUMBER
#else
#define BUILD_NUMBER SERVER_BUILD_NUMBER
#endif

// The name at the start of the server window's caption and in the About box.
#define PRODUCT_TITLE "Varnel Loudness Logger"
#define PRODUCT_NAME "Varnel"
