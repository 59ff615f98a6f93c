#pragma once

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "review_chart.h"
#include "review_window.h"

// Opens and draws the recording as the operator would see it, the file dialogs answered by `chooseFile`.
inline std::unique_ptr<ReviewWindow> shownReview(const QString& path, FileChooser chooseFile) {
    ReviewWindow::Opened opened = ReviewWindow::open(path, std::move(chooseFile));
    EXPECT_TRUE(opened.window) << opened.error.toStdString();
    if (opened.window) {
        opened.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(opened.window.get()));
        for (int line = 0; line < zorvik::kLineCount; ++line) {
            opened.window->chart(line)->refresh(QCustomPlot::rpImmediateRefresh);
        }
    }
    return std::move(opened.window);
}
