#include "pdf_page_platform.h"

#include <QByteArray>

// Without it Qt would look for an X or Wayland display, which a server or a script has none of.
void choosePdfPagePlatform() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
}
