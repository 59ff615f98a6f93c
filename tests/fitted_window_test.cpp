#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include "fitted_window.h"
#include "form_fixture.h"
#include "protocol.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

const QSize kFormSize(1124, 644);
// The frame Windows draws around a window at 100 %, as it documents its metrics: the caption
// (SM_CYCAPTION, 23) above, and the sizing border with its padding (SM_CXSIZEFRAME + SM_CXPADDEDBORDER,
// 4 + 4) on every side. At higher scales it stays about as large in logical pixels.
const QMargins kWindowsFrame(8, 23 + 8, 8, 8);

struct ScreenCase {
    const char* name;
    // The part of the screen free for windows, in logical pixels.
    QRect area;
    QMargins frame;
    bool scrollsAcross;
    bool scrollsDown;
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.name;
}

// clang-format off
const ScreenCase kScreens[] = {
    // 1366 × 768 at 125 %, less a taskbar of 48.
    {"Laptop1366At125", {0, 0, 1093, 566}, kWindowsFrame, true, true},
    // The same with the taskbar above.
    {"Laptop1366At125TaskbarAbove", {0, 48, 1093, 566}, kWindowsFrame, true, true},
    // 1280 × 720 less a taskbar: wide enough, not high enough.
    {"Laptop1280", {0, 0, 1280, 672}, kWindowsFrame, false, true},
    // 1920 × 1080 at 175 %, the whole screen.
    {"FullHdAt175", {0, 0, 1097, 617}, kWindowsFrame, true, true},
    // Wide enough with the frame, one pixel short: the bar down takes the width too.
    {"OnePixelShort", {QPoint(), kFormSize.grownBy(kWindowsFrame) - QSize(0, 1)}, kWindowsFrame, true, true},
    {"JustRoom", {QPoint(), kFormSize.grownBy(kWindowsFrame)}, kWindowsFrame, false, false},
    // 1920 × 1080 at 100 %, less a taskbar of 40.
    {"FullHd", {0, 0, 1920, 1040}, kWindowsFrame, false, false},
    // The virtual screen of the Windows checks under Wine.
    {"WineDisplay", {0, 0, 1280, 800}, kWindowsFrame, false, false},
};
// clang-format on

class FittedWindowTest : public FormFixture {
protected:
    // The form of the fixture, in a window on a screen whose free area and frame are these.
    void openWindow(QRect area, QMargins frame) {
        m_area = area;
        m_frame = frame;
        WindowRoom room{[this](const QScreen&) { return m_area; },
                        [this](const QWindow&) { return m_frame; }};
        window = std::make_unique<FittedWindow>(form.get(), std::move(room));
        window->show();
        settle();
    }

    // The window shows or hides its scroll bars once their ranges are set, from the event loop.
    static void settle() { QCoreApplication::processEvents(); }

    // The form leaves the window as it goes, so the window does not delete it again.
    void TearDown() override { form.reset(); }

    QRect outerGeometry() const { return window->geometry().marginsAdded(m_frame); }

    QRect m_area;
    QMargins m_frame;
    std::unique_ptr<FittedWindow> window;
};

class FittedWindowScreens : public FittedWindowTest, public ::testing::WithParamInterface<ScreenCase> {};

// On each screen the window lies within the free area and every control of the form can be scrolled into
// view whole; where the form fits the window is the form's fixed size with no scroll bar, and where it does
// not the window takes all the room there is in the direction that scrolls.
TEST_P(FittedWindowScreens, ShowsEveryControlWithinTheScreen) {
    const ScreenCase& c = GetParam();
    startForm(QStringList{});
    openWindow(c.area, c.frame);

    EXPECT_TRUE(c.area.contains(outerGeometry())) << ::testing::PrintToString(outerGeometry());
    EXPECT_EQ(form->size(), kFormSize) << "the form keeps its size";
    EXPECT_EQ(window->horizontalScrollBar()->isVisible(), c.scrollsAcross);
    EXPECT_EQ(window->verticalScrollBar()->isVisible(), c.scrollsDown);
    if (!c.scrollsAcross && !c.scrollsDown) {
        EXPECT_EQ(window->size(), kFormSize);
        EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "not resizable";
    }
    if (c.scrollsAcross) {
        EXPECT_EQ(outerGeometry().width(), c.area.width());
    } else {
        EXPECT_EQ(window->viewport()->width(), kFormSize.width());
    }
    if (c.scrollsDown) {
        EXPECT_EQ(outerGeometry().height(), c.area.height());
    } else {
        EXPECT_EQ(window->viewport()->height(), kFormSize.height());
    }

    QSet<QString> seen;
    for (QWidget* control : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        window->ensureWidgetVisible(control, 0, 0);
        const QRect shown(control->mapTo(window->viewport(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(window->viewport()->rect().contains(shown))
            << control->objectName().toStdString() << " at " << ::testing::PrintToString(shown) << " in "
            << ::testing::PrintToString(window->viewport()->rect());
        seen.insert(control->objectName());
    }
    for (int button = 1; button <= 12; ++button) {
        EXPECT_TRUE(seen.contains(QStringLiteral("Button%1").arg(button))) << button;
    }
    for (int chart = 1; chart <= 4; ++chart) {
        EXPECT_TRUE(seen.contains(QStringLiteral("Chart%1").arg(chart))) << chart;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, FittedWindowScreens, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

// The window fits itself anew when its screen's free area changes and when it moves to another screen.
TEST_F(FittedWindowTest, FitsItsScreenAgainWhenTheScreenChanges) {
    startForm(QStringList{});
    const QRect fullHd(0, 0, 1920, 1040);
    const QRect laptop(0, 0, 1093, 566);
    openWindow(fullHd, kWindowsFrame);
    ASSERT_EQ(window->size(), kFormSize);

    m_area = laptop;
    emit window->screen()->availableGeometryChanged(m_area);
    settle();
    EXPECT_EQ(outerGeometry().size(), laptop.size());
    EXPECT_TRUE(window->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(window->verticalScrollBar()->isVisible());

    m_area = fullHd;
    emit window->windowHandle()->screenChanged(window->screen());
    settle();
    EXPECT_EQ(window->size(), kFormSize);
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(window->verticalScrollBar()->isVisible());
}

// Held in the window, the form still starts once it is on the screen: its first paint is the window's.
TEST_F(FittedWindowTest, StartsTheFormOnceShown) {
    makeForm();
    openWindow({0, 0, 1093, 566}, kWindowsFrame);

    EXPECT_TRUE(
        QTest::qWaitFor([this] { return logLines().contains(QStringLiteral("Найдено Устройство")); }, 5000))
        << logLines().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(unit.waitIdle(5s));
    EXPECT_TRUE(unit.receivedBytes().startsWith(QByteArray::fromHex("5515")));
}

struct CloseCase {
    const char* name;
    const char* closeButton;  // none: from the window's title bar
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class FittedWindowClose : public FittedWindowTest, public ::testing::WithParamInterface<CloseCase> {};

// "Х" closes the window with the form, and the window's title bar closes the form: its close releases
// the unit once and stops its timers.
TEST_P(FittedWindowClose, ClosesWithTheForm) {
    startForm();
    openWindow({0, 0, 1093, 566}, kWindowsFrame);
    ASSERT_TRUE(unit.waitIdle(5s));
    const std::size_t before = unit.receivedBytes().size();

    if (GetParam().closeButton) {
        click(GetParam().closeButton);
    } else {
        EXPECT_TRUE(window->close());
    }

    ASSERT_TRUE(unit.waitIdle(5s));
    EXPECT_EQ(unit.receivedBytes().mid(static_cast<qsizetype>(before)), QByteArray(1, char(CMD_RELEASE)));
    EXPECT_TRUE(form->isHidden());
    EXPECT_FALSE(window->isVisible());
    for (const char* name : {"Timer1", "Timer2", "Timer3"}) {
        EXPECT_FALSE(control<QTimer>(name)->isActive()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Closing, FittedWindowClose,
                         ::testing::Values(CloseCase{"FromTheTitleBar", nullptr},
                                           CloseCase{"WithX", "Button2"}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// A close from the title bar during a handler's wait is the form's to hold back: the window stays until
// the handler is over, then closes with the form.
TEST_F(FittedWindowTest, ClosesOnlyWhenTheFormDoes) {
    startForm();
    openWindow({0, 0, 1920, 1040}, kWindowsFrame);
    ASSERT_TRUE(unit.waitIdle(5s));
    std::optional<bool> closedDuringTheWait;
    QTimer::singleShot(0, window.get(), [this, &closedDuringTheWait] {
        closedDuringTheWait = window->close();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(form->isHidden());
    });

    click("Button7");

    EXPECT_EQ(closedDuringTheWait, false) << "closed during the re-read's wait";
    EXPECT_TRUE(form->isHidden());
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(unit.waitIdle(5s));
    EXPECT_EQ(unit.receivedBytes().right(1), QByteArray(1, char(CMD_RELEASE)));
}

}  // namespace
