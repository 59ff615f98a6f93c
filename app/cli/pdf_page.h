#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>

// The review window's one-page report, made by the tool: the only part of it that draws.

// The application a PDF page is drawn in: widgets, on a platform that needs no display.
std::unique_ptr<QCoreApplication> pdfPageApplication(int& argc, char** argv);

// The page of the whole test in `recording`, written to `pdf` whole or not at all; an empty text when it
// was, else why not.
QString writePdfPage(const QString& recording, const QString& pdf);
