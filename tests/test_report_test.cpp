/*
 * Saves the report of a recording as a PDF from the review window and reads the file back with
 * command-line PDF tools. A test writes a recording, opens it in a window and starts the report by
 * Ctrl+P or by the charts' menu. The window asks for a path through a callback, which notes the
 * request and answers with m_answer, so no file dialog opens. The figures expected in the text
 * follow from the twelve ticks of someTicks() and the zone set for the suite.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <vector>

#include "pdf_text.h"
#include "qt_printers.h"
#include "recording_samples.h"
#include "review_chart.h"
#include "review_clock.h"
#include "review_summary.h"
#include "review_window.h"
#include "shown_review.h"

using namespace zorvik;

namespace {

using namespace review_clock;

// Twelve ticks: a receive error, a checksum error, line 2 over the limit and two stretches without the port.
std::vector<RecordedTick> someTicks() {
    std::vector<RecordedTick> ticks(12);
    for (int i = 0; i < 12; ++i) {
        RecordedTick& tick = ticks[static_cast<std::size_t>(i)];
        // The ticks are one second apart from 23:59:56 local time, so tick 4 falls on midnight and
        // the report has to show two dates.
        tick.timeMs = kStartMs + kTickMs * i;
        tick.sample = 100 + i;
        tick.levels = {static_cast<std::uint16_t>(1000 + i), static_cast<std::uint16_t>(2000 + 3 * i), 3000,
                       4000};
        tick.calibration = {1900, 1985, 2040, 1970};
    }
    ticks[2].status = TickStatus::ReceiveError;
    ticks[2].levels = {};
    ticks[3].status = TickStatus::ChecksumError;
    ticks[3].levels = {};
    ticks[4].status = TickStatus::OverLimit;
    ticks[4].overLimitMask = 0b0010;
    ticks[4].levels[1] = 5000;
    // Ticks 6 and 7 are neighbours and 9 stands alone: three lost ticks, but two stretches.
    for (const int lost : {6, 7, 9}) {
        ticks[static_cast<std::size_t>(lost)].status = TickStatus::PortLost;
        ticks[static_cast<std::size_t>(lost)].levels = {};
    }
    return ticks;
}

// The settings and calibration of the recording tests, each value its own.
SettingsFile someSettings() {
    return *recording_samples::facts().settings;
}

// The fixture owns the folder that holds both the recording and the report. Google Test makes a
// new fixture for each test, so the folder and the list of requests start empty.
class TestReportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("TZ", kZone);
        tzset();
    }

    // The fixed name matters: the report's heading and its proposed file name are built from it. A
    // second call replaces the file. The extra rows go in raw after the recording, so they can be
    // rows the reader must skip. Failures use EXPECT because ASSERT works only in functions that
    // return void.
    QString write(const std::optional<SettingsFile>& settings, const std::vector<RecordedTick>& ticks,
                  const QByteArray& extraRows = {}) {
        QFile file(m_dir.filePath(QStringLiteral("test-2026-12-14.csv")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        TestFacts facts;
        facts.port = QStringLiteral("/dev/ttyUSB0");
        facts.programVersion = QStringLiteral("1.0.0");
        facts.settings = settings;
        EXPECT_TRUE(writeRecording(file, facts, ticks));
        EXPECT_EQ(file.write(extraRows), extraRows.size());
        return file.fileName();
    }

    // The callback reads m_answer when the window asks, not when it is shown, so a test may change
    // the path in between. It holds this, so the window must not be used after the fixture is
    // gone.
    std::unique_ptr<ReviewWindow> show(const QString& path) {
        return shownReview(path, [this](QWidget*, const FileRequest& request) {
            requests.push_back(request);
            return m_answer;
        });
    }

    // Ctrl+P, as the operator presses it.
    static void pressCtrlP(ReviewWindow& window) {
        // The shortcut's signal is emitted directly, which needs no focus or active window. Direct
        // connections run before this returns, so the callers look at the result straight away.
        for (QShortcut* shortcut : window.findChildren<QShortcut*>()) {
            if (shortcut->key() == QKeySequence(QKeySequence::Print)) {
                emit shortcut->activated();
                return;
            }
        }
        ADD_FAILURE() << "no Ctrl+P in the review window";
    }

    QTemporaryDir m_dir;
    // Needs m_dir to be declared above it, since members are initialised in the order of their
    // declaration.
    QString m_answer = m_dir.filePath(QStringLiteral("report.pdf"));
    std::vector<FileRequest> requests;
};

TEST_F(TestReportTest, CtrlPProposesTheReportBesideTheRecordingAndSaysWhereItWent) {
    const QString path = write(someSettings(), someTicks());
    std::unique_ptr<ReviewWindow> window = show(path);
    pressCtrlP(*window);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].choice, FileChoice::SaveReportPdf);
    EXPECT_EQ(requests[0].folder, m_dir.path());
    EXPECT_EQ(requests[0].proposedName, QStringLiteral("test-2026-12-14-report.pdf"));
    EXPECT_EQ(window->savedLabel()->text(),
              QStringLiteral("Сохранено: %1").arg(QDir::toNativeSeparators(m_answer)));
    EXPECT_TRUE(QFile::exists(m_answer));
}

// The charts' context menu, as the operator opens it, offers the report beside the picture.
TEST_F(TestReportTest, TheChartsMenuSavesTheReport) {
    std::unique_ptr<ReviewWindow> window = show(write(someSettings(), someTicks()));
    ReviewChart* chart = window->chart(3);
    QStringList offered;
    // sendEvent() below does not return while the menu is open, so the timer has to be set first
    // and fires within the menu's own event loop. There it notes the entries, closes the menu and
    // triggers the report; otherwise the test would wait for a click.
    QTimer::singleShot(0, [&offered] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction* report = nullptr;
        for (QAction* action : menu->actions()) {
            offered.append(action->text());
            report = action->text() == QStringLiteral("Сохранить отчёт…") ? action : report;
        }
        menu->close();
        if (report) {
            report->trigger();
        }
    });
    const QPoint at = chart->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, chart->mapToGlobal(at));
    QApplication::sendEvent(chart, &event);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Сохранить PNG…"), QStringLiteral("Сохранить отчёт…")}));
    EXPECT_EQ(requests.size(), 1u);
    EXPECT_TRUE(QFile::exists(m_answer));
}

TEST_F(TestReportTest, ThePageHoldsTheHeadingSettingsFiguresAndTimes) {
    std::unique_ptr<ReviewWindow> window = show(write(someSettings(), someTicks()));
    pressCtrlP(*window);
    ASSERT_EQ(pdfPages(m_answer), 1);
    // Every font the text is set in travels with the file: its "emb" column, fifth from the end, says yes.
    const QStringList fonts =
        pdfTool(QStringLiteral("pdffonts"), {m_answer}).split('\n', Qt::SkipEmptyParts).mid(2);
    // With no fonts listed the loop would check nothing and pass.
    EXPECT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts) {
        // Counting from the end holds even when a font's type is written as two words, which would
        // shift the columns counted from the front.
        const QStringList columns = font.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5) << font.toStdString();
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << font.toStdString();
    }
    const QString text = pdfText(m_answer);
    for (const QString& expected : {
             QStringLiteral("Отчёт о тесте: test-2026-12-14.csv"),
             QStringLiteral("Порт: /dev/ttyUSB0. Версия программы: 1.0.0."),
             QStringLiteral("Весь тест: с 14.12.2026 23:59:56.000 +03:00 по 15.12.2026 00:00:07.000 +03:00."),
             QStringLiteral("интервал 12, код частоты 50, контроль отключён: нет."),
             QStringLiteral(
                 "Линия1: диапазон 410, длительность ошибки 15, уровень КЗ 3000, калибровка 2010."),
             QStringLiteral(
                 "Линия4: диапазон 1040, длительность ошибки 45, уровень КЗ 3300, калибровка 1970."),
             // ticks, measured, receive, checksum, port lost, over limit, min, mean, max, first, last
             QStringLiteral("Линия1 12 7 1 1 3 0 1000 1005.6 1011 14.12.2026 23:59:56.000 +03:00 15.12.2026 "
                            "00:00:07.000 +03:00"),
             QStringLiteral("Линия2 12 6 1 1 3 1 2000 2017.5 2033"),
             QStringLiteral("отрезков без связи с блоком: 2."),
             QStringLiteral("уровень"),
         }) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\nin:\n" << text.toStdString();
    }
}

TEST_F(TestReportTest, AZoomedViewReportsItsPartAndItsFigures) {
    std::unique_ptr<ReviewWindow> window = show(write(someSettings(), someTicks()));
    // The axis runs in seconds while ticks are in milliseconds. Both ends belong to the view:
    // ticks 4 to 8 make five, 6 and 7 are lost, and 1004, 1005 and 1008 have the mean 1005.7.
    window->chart(0)->xAxis->setRange((kStartMs + 4 * kTickMs) / 1000.0, (kStartMs + 8 * kTickMs) / 1000.0);
    pressCtrlP(*window);
    const QString text = pdfText(m_answer);
    EXPECT_TRUE(text.contains(
        QStringLiteral("Часть теста: с 15.12.2026 00:00:00.000 +03:00 по 15.12.2026 00:00:04.000 +03:00.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Линия1 5 3 0 0 2 0 1004 1005.7 1008"))) << text.toStdString();
}

// What the file lacks or did wrong still gives one whole page, the last line at its foot.
TEST_F(TestReportTest, EveryKindOfRecordingGivesAWholePage) {
    // Tick 10 jumps back to the start and tick 11 goes on from there, so the clock steps back
    // once, not twice.
    std::vector<RecordedTick> back = someTicks();
    back[10].timeMs = kStartMs;
    back[11].timeMs = kStartMs + kTickMs;
    const struct {
        const char* name;
        std::optional<SettingsFile> settings;
        std::vector<RecordedTick> ticks;
        QByteArray extraRows;
        QString expected;
    } cases[] = {
        {"no settings",
         std::nullopt,
         someTicks(),
         {},
         QStringLiteral("Настройки перед тестом не прочитаны.")},
        {"skipped rows", someSettings(), someTicks(), "not,a,row\nneither\n",
         QStringLiteral("В файле: пропущено строк: 2; мест, где часы ушли назад: 0;")},
        {"clock step", someSettings(), back, {}, QStringLiteral("мест, где часы ушли назад: 1;")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder and one report path. Without this clean-up a report left by
        // the case before could pass for the new one.
        requests.clear();
        QFile::remove(m_answer);
        std::unique_ptr<ReviewWindow> window = show(write(c.settings, c.ticks, c.extraRows));
        pressCtrlP(*window);
        ASSERT_EQ(pdfPages(m_answer), 1);
        const QString text = pdfText(m_answer);
        EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("отрезков без связи с блоком: 2."))) << text.toStdString();
        // With -singlefile the tool adds only .png to this name and no page number. An image that
        // loads shows that the page can be drawn, not just that its text can be extracted.
        const QString png = m_dir.filePath(QStringLiteral("page"));
        pdfTool(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("30"),
                 QStringLiteral("-singlefile"), m_answer, png});
        EXPECT_FALSE(QImage(png + QStringLiteral(".png")).isNull());
    }
}

TEST_F(TestReportTest, APathThatCannotBeWrittenIsSaidAndLeavesNoFile) {
    std::unique_ptr<ReviewWindow> window = show(write(someSettings(), someTicks()));
    m_answer = m_dir.filePath(QStringLiteral("no-such-folder/report.pdf"));
    pressCtrlP(*window);
    // Only the beginning is compared, because the reason that follows the path is not fixed here.
    EXPECT_TRUE(window->savedLabel()->text().startsWith(
        QStringLiteral("Не сохранено: %1: ").arg(QDir::toNativeSeparators(m_answer))))
        << window->savedLabel()->text().toStdString();
    EXPECT_FALSE(QFile::exists(m_answer));
    // The recording is the only file left, so the failed attempt leaves no partial or temporary
    // file beside it either.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("test-2026-12-14.csv")});
}

}  // namespace
