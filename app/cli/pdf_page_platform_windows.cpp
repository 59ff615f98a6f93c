#include "pdf_page_platform.h"

// The Windows platform draws without a window on screen, and it is the one this static Qt links in.
void choosePdfPagePlatform() {}
