#pragma once

// Chooses, before the application is made, the Qt platform the PDF page is drawn on: one that needs no
// display and shows nothing.
void choosePdfPagePlatform();
