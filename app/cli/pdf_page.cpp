/*
 * Draws a recording's report page through the review window, which is built and laid out but not
 * shown. pdfPageApplication() has to come first, as widgets need a QApplication.
 */
#include "pdf_page.h"

#include <QApplication>
#include <QDir>
#include <QLayout>

#include "pdf_page_platform.h"
#include "review_chart.h"
#include "review_window.h"
#include "test_report.h"
#include "whole_file.h"

std::unique_ptr<QCoreApplication> pdfPageApplication(int& argc, char** argv) {
    choosePdfPagePlatform();
    return std::make_unique<QApplication>(argc, argv);
}

QString writePdfPage(const QString& recording, const QString& pdf) {
    ReviewWindow::Opened opened = ReviewWindow::open(recording);
    if (!opened.window) {
        return opened.error;
    }
    ReviewWindow& window = *opened.window;
    // Laid out as it would open, the charts following the whole test, without being shown.
    window.ensurePolished();
    // An unshown window gets no layout pass of its own, so it is forced here, before the charts
    // are redrawn at the sizes it gives them.
    window.layout()->activate();
    for (int line = 0; line < zorvik::kLineCount; ++line) {
        window.chart(line)->refresh(QCustomPlot::rpImmediateRefresh);
    }
    QString error;
    if (!writeWholeFile(
            pdf, [&window](QIODevice& out) { return writeTestReport(window, out); }, error)) {
        return QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(pdf), error);
    }
    return {};
}
