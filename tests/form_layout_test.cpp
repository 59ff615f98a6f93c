/*
 * Holds the main form to tables of expected values and probes the custom spin edit, track bar and
 * panel widgets on their own. One fixture builds only the described layout and polishes it, so
 * tests can read geometry, text, fonts, colours and stacking without showing a window. A second
 * fixture creates the real form and runs its creation step, because the numeric ranges exist only
 * after that. The tables drive loops in both fixtures, so a changed control usually means a
 * changed row. Drawing is checked by grabbing widgets into images and comparing pixels. The form
 * font is registered once, before the first test.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "editable_range.h"
#include "form_font.h"
#include "panel.h"
#include "protocol.h"
#include "spin_edit.h"
#include "track_bar.h"
#include "trend_chart.h"
#include "ui_Unit1.h"
#include "unit1.h"

using namespace zorvik;

namespace {

constexpr int kFormPixelSize = 11;
const QColor kBlue(0x00, 0x00, 0xff);
const QColor kRed(0xff, 0x00, 0x00);

// Registration waits for SetUp(), which Google Test calls from RUN_ALL_TESTS(), because Qt's font
// database needs an application object and none exists during static initialisation. The result is
// ignored here: tests that depend on the real font assert its presence themselves, and the others
// still run without it.
class FormFontEnvironment : public ::testing::Environment {
public:
    void SetUp() override { registerFormFont(); }
};
// The initialiser exists for its side effect of adding the environment before RUN_ALL_TESTS()
// starts. Google Test takes ownership of the object and deletes it, so nothing here may.
[[maybe_unused]] const auto* const kFormFontEnvironment =
    ::testing::AddGlobalTestEnvironment(new FormFontEnvironment);

constexpr const char* kNoFormFont =
    "the Tahoma-metric font is not installed (scripts/setup.sh installs fonts-wine)";

// Looks only for the font file on disk, not for a successful registration;
// TahomaResolvesToTheRegisteredFont covers the latter.
bool formFontInstalled() {
    return QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
}

// One expected control. The object name is the lookup key, so it has to be unique within the form.
struct ControlRow {
    const char* name;
    const char* className;
    // Label3 at (18, 38) in Panel1, itself at (240, 8), therefore sits at (258, 46) on the form.
    // The setting fields are children of the form although they appear inside a panel, so theirs
    // are form coordinates.
    QRect geometry;  // relative to the parent
    const char* parent;
    // nullptr for the fields that show a number, and for Memo1: its first line is a log text, held by
    // log_texts_test.
    const char* text;
    // Compared even when empty: "" demands that the control has no tool tip.
    const char* toolTip;
    // In pixels; 0 skips both the size and the family check, as for the charts.
    int pixelSize;
    // The control's own hide flag, as isHidden() reports it. isVisible() would be useless here,
    // being false for every child of a form that is not shown.
    bool hidden;
    bool enabled;
};

// Label1 and Label17 are two pixels wider than the original layout: they were sized to their text, and
// in the Tahoma-metric font we ship with the last letter would otherwise lose a column of ink.
// clang-format off
const ControlRow kControls[] = {
    {"Button1", "QPushButton", {8, 16, 89, 25}, "Form1", "Чтение", "", 11, false, true},
    {"Button5", "QPushButton", {128, 16, 75, 25}, "Form1", "Запись", "", 11, false, false},
    {"Label15", "QLabel", {37, 47, 37, 13}, "Form1", "Чтение", "", 11, false, true},
    {"Memo1", "QPlainTextEdit", {8, 88, 201, 89}, "Form1", nullptr, "", 11, false, true},
    {"Label1", "QLabel", {8, 183, 163, 16}, "Form1", "Интервал измерения (Мин)", "", 13, false, true},
    {"SpinEdit1", "SpinEdit", {37, 205, 121, 22}, "Form1", nullptr, "", 11, true, true},
    {"Label2", "QLabel", {48, 239, 109, 16}, "Form1", "Частота контроля ", "", 13, false, true},
    {"Label22", "QLabel", {163, 242, 33, 13}, "Form1", "700 Гц", "", 11, false, true},
    {"Button4", "QPushButton", {8, 261, 25, 25}, "Form1", "+", "", 11, true, true},
    {"TrackBar1", "TrackBar", {37, 261, 150, 45}, "Form1", nullptr, "", 11, true, false},
    {"Button3", "QPushButton", {193, 261, 25, 25}, "Form1", "-", "", 11, true, true},
    {"Edit1", "QLineEdit", {88, 293, 33, 21}, "Form1", "", "", 11, true, true},
    {"CheckBox2", "QCheckBox", {60, 314, 158, 17}, "Form1", "КОНТРОЛЬ ОТКЛЮЧЁН!!!", "", 11, false, true},

    {"Panel1", "Panel", {240, 8, 225, 160}, "Form1", "Линия1", "", 19, false, true},
    {"Label3", "QLabel", {18, 38, 118, 16}, "Panel1", "Диапазон контроля", "", 13, false, true},
    {"Label4", "QLabel", {2, 78, 134, 16}, "Panel1", "Длительность ошибки", "", 13, false, true},
    {"Label5", "QLabel", {80, 118, 57, 16}, "Panel1", "КЗ линии", "", 13, false, true},
    {"Panel2", "Panel", {471, 8, 225, 160}, "Form1", "Линия2", "", 19, false, true},
    {"Label6", "QLabel", {18, 38, 118, 16}, "Panel2", "Диапазон контроля", "", 13, false, true},
    {"Label7", "QLabel", {2, 78, 134, 16}, "Panel2", "Длительность ошибки", "", 13, false, true},
    {"Label8", "QLabel", {80, 118, 57, 16}, "Panel2", "КЗ линии", "", 13, false, true},
    {"Panel3", "Panel", {240, 174, 225, 160}, "Form1", "Линия3", "", 19, false, true},
    {"Label9", "QLabel", {18, 38, 118, 16}, "Panel3", "Диапазон контроля", "", 13, false, true},
    {"Label10", "QLabel", {2, 78, 134, 16}, "Panel3", "Длительность ошибки", "", 13, false, true},
    {"Label11", "QLabel", {80, 118, 57, 16}, "Panel3", "КЗ линии", "", 13, false, true},
    {"Panel4", "Panel", {471, 174, 225, 160}, "Form1", "Линия4", "", 19, false, true},
    {"Label12", "QLabel", {18, 38, 118, 16}, "Panel4", "Диапазон контроля", "", 13, false, true},
    {"Label13", "QLabel", {2, 78, 134, 16}, "Panel4", "Длительность ошибки", "", 13, false, true},
    {"Label14", "QLabel", {80, 118, 57, 16}, "Panel4", "КЗ линии", "", 13, false, true},
    {"SpinEdit2", "SpinEdit", {381, 44, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit3", "SpinEdit", {381, 87, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit4", "SpinEdit", {381, 127, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit5", "SpinEdit", {612, 47, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit6", "SpinEdit", {612, 87, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit7", "SpinEdit", {612, 127, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit8", "SpinEdit", {381, 213, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit9", "SpinEdit", {381, 253, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit10", "SpinEdit", {381, 293, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit11", "SpinEdit", {612, 213, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit12", "SpinEdit", {612, 253, 68, 22}, "Form1", nullptr, "", 11, true, true},
    {"SpinEdit13", "SpinEdit", {612, 293, 68, 22}, "Form1", nullptr, "", 11, true, true},

    {"Button2", "QPushButton", {702, 8, 43, 41}, "Form1", "Х", "", 29, false, true},
    {"SpinEdit14", "SpinEdit", {751, 8, 65, 22}, "Form1", nullptr, "", 11, true, true},
    {"Button6", "QPushButton", {822, 8, 13, 25}, "Form1", "i", "", 11, true, true},
    {"Button8", "QPushButton", {861, 8, 85, 25}, "Form1", "Калибровка",
     "Запустить калибровку блока по всем линиям", 11, false, true},
    {"ProgressBar1", "QProgressBar", {968, 8, 150, 23}, "Form1", nullptr, "", 11, true, true},
    {"Button7", "QPushButton", {779, 48, 75, 25}, "Form1", "Читать ещё", "Чтение данных из блока", 11, false, true},
    {"CheckBox1", "QCheckBox", {933, 55, 56, 18}, "Form1", "ТЕСТ",
     "Постоянный тест. Результат выводиьтся каждые 5 секунд", 11, false, true},
    {"Panel5", "Panel", {773, 96, 107, 209}, "Form1", "Значения калибровки",
     "Единицы отсчета АЦП запомненные блоком", 11, false, true},
    {"Label16", "QLabel", {8, 16, 87, 19}, "Panel5", "Калибровка", "", 16, false, true},
    {"SpinEdit15", "SpinEdit", {8, 43, 73, 33}, "Panel5", nullptr, "", 19, false, true},
    {"SpinEdit16", "SpinEdit", {8, 82, 73, 33}, "Panel5", nullptr, "", 19, false, true},
    {"SpinEdit17", "SpinEdit", {8, 121, 73, 33}, "Panel5", nullptr, "", 19, false, true},
    {"SpinEdit18", "SpinEdit", {8, 160, 73, 33}, "Panel5", nullptr, "", 19, false, true},
    {"Panel6", "Panel", {886, 96, 178, 209}, "Form1", "",
     "Измеренные значения. Единцы отсчета АЦП . диапазон измерения от 0 до 4096 единиц", 11, false, true},
    {"Label17", "QLabel", {8, 16, 81, 19}, "Panel6", "Измерение", "", 16, false, true},
    {"SpinEdit19", "SpinEdit", {8, 42, 73, 33}, "Panel6", nullptr, "", 19, false, true},
    {"SpinEdit20", "SpinEdit", {8, 81, 73, 33}, "Panel6", nullptr, "", 19, false, true},
    {"SpinEdit21", "SpinEdit", {8, 120, 73, 33}, "Panel6", nullptr, "", 19, false, true},
    {"SpinEdit22", "SpinEdit", {8, 159, 73, 33}, "Panel6", nullptr, "", 19, false, true},
    {"Label18", "QLabel", {96, 45, 72, 23}, "Panel6", "Линия 1", "", 19, false, true},
    {"Label19", "QLabel", {96, 82, 72, 23}, "Panel6", "Линия 2", "", 19, false, true},
    {"Label20", "QLabel", {96, 119, 72, 23}, "Panel6", "Линия 3", "", 19, false, true},
    {"Label21", "QLabel", {96, 159, 72, 23}, "Panel6", "Линия 4", "", 19, false, true},

    {"Chart1", "TrendChart", {8, 380, 280, 237}, "Form1", "Линия1", "", 0, false, true},
    {"Chart2", "TrendChart", {288, 380, 280, 237}, "Form1", "Линия2", "", 0, false, true},
    {"Chart3", "TrendChart", {566, 380, 280, 237}, "Form1", "Линия3", "", 0, false, true},
    {"Chart4", "TrendChart", {838, 380, 280, 237}, "Form1", "Линия4", "", 0, false, true},
    {"Button9", "QPushButton", {112, 349, 75, 25}, "Form1", "Очистить", "", 11, false, true},
    {"Button10", "QPushButton", {390, 349, 75, 25}, "Form1", "Очистить", "", 11, false, true},
    {"Button11", "QPushButton", {670, 349, 75, 25}, "Form1", "Очистить", "", 11, false, true},
    {"Button12", "QPushButton", {944, 349, 75, 25}, "Form1", "Очистить", "", 11, false, true},
};
// clang-format on

struct SpinRow {
    // The two fixtures share these rows but read different columns: the bounds are tested on the
    // created form, the editor flag and the colour on the bare layout.
    const char* name;
    int minValue;
    int maxValue;  // equal bounds: no range limit
    bool editorEnabled;
    // When invalid, the test only demands that the text is neither kBlue nor kRed, so the default
    // colour itself is not pinned down.
    QColor textColour;  // invalid: the form's default
};

// clang-format off
const SpinRow kSpinEdits[] = {
    {"SpinEdit1", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit2", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit3", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit4", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit5", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit6", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit7", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit8", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit9", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit10", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit11", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit12", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit13", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit14", kMinSettingValue, kMaxSettingValue, true, {}},
    {"SpinEdit15", 0, 0, false, kBlue},      {"SpinEdit16", 0, 0, false, kBlue},
    {"SpinEdit17", 0, 0, false, kBlue},      {"SpinEdit18", 0, 0, false, kBlue},
    {"SpinEdit19", 0, 0, true, kRed},        {"SpinEdit20", 0, 0, true, kRed},
    {"SpinEdit21", 0, 0, true, kRed},        {"SpinEdit22", 0, 0, true, kRed},
};
// clang-format on

struct LinePanel {
    // Pairs a panel with the fields lying over it. The fields are siblings of the panel, not its
    // children, so this link cannot be found through parentWidget().
    const char* panel;
    const char* fields[3];
};

const LinePanel kLinePanels[] = {
    {"Panel1", {"SpinEdit2", "SpinEdit3", "SpinEdit4"}},
    {"Panel2", {"SpinEdit5", "SpinEdit6", "SpinEdit7"}},
    {"Panel3", {"SpinEdit8", "SpinEdit9", "SpinEdit10"}},
    {"Panel4", {"SpinEdit11", "SpinEdit12", "SpinEdit13"}},
};

// Reads the displayed text through whichever class the widget can be cast to. Spin edits, the
// track bar and the progress bar match no branch, so their table rows must have a nullptr text,
// which keeps them from being passed in here.
QString textOf(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* memo = qobject_cast<const QPlainTextEdit*>(widget)) {
        return memo->toPlainText();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* panel = qobject_cast<const Panel*>(widget)) {
        return panel->caption();
    }
    if (const auto* chart = qobject_cast<const TrendChart*>(widget)) {
        return chart->title();
    }
    // ADD_FAILURE() records a failure without leaving the function, so an unsupported widget fails
    // the test even if its row expects the empty string returned below.
    ADD_FAILURE() << "no text accessor for " << widget->metaObject()->className();
    return {};
}

class FormLayoutTest : public ::testing::Test {
protected:
    // Qt normally polishes widgets when they are first shown, which never happens in these tests.
    // Without the explicit calls, the font and palette checks would read values from before the
    // style sheet was applied. findChildren() is recursive, so the line edits inside the spin
    // edits are polished as well.
    void SetUp() override {
        m_ui.setupUi(&m_form);
        m_form.ensurePolished();
        // Style-sheet fonts and colours reach a widget when it is polished.
        for (QWidget* child : m_form.findChildren<QWidget*>()) {
            child->ensurePolished();
        }
    }

    QWidget* control(const char* name) const { return m_form.findChild<QWidget*>(QString::fromLatin1(name)); }

    // Owns all the controls through Qt parenting; m_ui merely holds plain pointers to them. Google
    // Test makes a new fixture for each test, so a test may resize or alter a control without
    // affecting the next one.
    QWidget m_form;
    Ui::TForm1 m_ui;
};

TEST_F(FormLayoutTest, WindowHasItsTitleSizeAndFont) {
    EXPECT_EQ(m_form.objectName(), "Form1");
    EXPECT_EQ(m_form.windowTitle(), QString::fromUtf8("Конфигуратор Зорвик"));
    EXPECT_EQ(m_form.size(), QSize(1124, 644));
    EXPECT_EQ(m_form.font().pixelSize(), kFormPixelSize);
    // QFont::family() returns the requested name, not the font that was matched, so this passes
    // even where the font is not installed.
    EXPECT_EQ(m_form.font().family(), "Tahoma");
}

// The null checks are fatal because the lines after them use the pointer; one missing control
// therefore ends the test and leaves later rows unchecked. The other expectations let the loop go
// on and report every mismatch.
TEST_F(FormLayoutTest, EveryControlMatchesTheLayoutTable) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget* widget = control(row.name);
        ASSERT_NE(widget, nullptr);
        // Compares the exact class from the meta object. A qobject_cast would also accept a
        // subclass, for instance a SpinEdit where a plain QSpinBox was expected.
        EXPECT_STREQ(widget->metaObject()->className(), row.className);
        EXPECT_EQ(widget->geometry(), row.geometry);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(row.parent));
        if (row.text != nullptr) {
            EXPECT_EQ(textOf(widget), QString::fromUtf8(row.text));
        }
        EXPECT_EQ(widget->toolTip(), QString::fromUtf8(row.toolTip));
        if (row.pixelSize != 0) {
            EXPECT_EQ(widget->font().pixelSize(), row.pixelSize);
            EXPECT_EQ(widget->font().family(), "Tahoma");
        }
        EXPECT_EQ(widget->isHidden(), row.hidden);
        EXPECT_EQ(widget->isEnabled(), row.enabled);
    }
}

// The reverse of the table test: a control added to the form without a row fails here. An unnamed
// one fails too, since it puts an empty string into the found set.
TEST_F(FormLayoutTest, FormHoldsNoControlsBeyondTheTable) {
    QSet<QString> expected;
    for (const ControlRow& row : kControls) {
        expected.insert(QString::fromLatin1(row.name));
    }
    QSet<QString> found;
    for (QWidget* child : m_form.findChildren<QWidget*>()) {
        const QWidget* parent = child->parentWidget();
        // Keeps only direct children of the form or of a Panel. Qt's composite widgets create
        // children of their own, such as a spin box's line edit or a text edit's viewport, and
        // these must not count as controls.
        if (parent == &m_form || qobject_cast<const Panel*>(parent) != nullptr) {
            found.insert(child->objectName());
        }
    }
    EXPECT_EQ(found, expected);
}

// Covers the state before the form's creation step has run, when the number shown must already be
// a plain "0" and not an empty editor.
TEST_F(FormLayoutTest, SpinEditsHaveTheirValuesAndColours) {
    for (const SpinRow& row : kSpinEdits) {
        SCOPED_TRACE(row.name);
        auto* spin = qobject_cast<SpinEdit*>(control(row.name));
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->value(), 0);
        EXPECT_EQ(spin->text(), "0");
        EXPECT_EQ(spin->isEditorEnabled(), row.editorEnabled);
        if (row.textColour.isValid()) {
            EXPECT_EQ(spin->palette().color(QPalette::Text), row.textColour);
            // The digits are painted by the line edit inside the spin box, so its palette and font
            // are checked separately: a style rule could reach the outer widget and miss the inner
            // one.
            const auto* editor = spin->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->palette().color(QPalette::Text), row.textColour);
            EXPECT_EQ(editor->font().pixelSize(), 19);
        } else {
            EXPECT_NE(spin->palette().color(QPalette::Text), kBlue);
            EXPECT_NE(spin->palette().color(QPalette::Text), kRed);
        }
    }
}

// Fields and panels are siblings, so a field shows and takes clicks only if it is stacked higher.
// Qt keeps child widgets in stacking order in children(), last on top, which makes a larger index
// mean "above". Creating a panel after its fields would cover them.
TEST_F(FormLayoutTest, SettingFieldsLieOverTheRightHalfOfTheirPanel) {
    const QObjectList& stack = m_form.children();
    for (const LinePanel& line : kLinePanels) {
        SCOPED_TRACE(line.panel);
        QWidget* panel = control(line.panel);
        ASSERT_NE(panel, nullptr);
        const QRect panelArea = panel->geometry();
        for (const char* name : line.fields) {
            SCOPED_TRACE(name);
            QWidget* field = control(name);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->parentWidget(), &m_form);
            EXPECT_GT(stack.indexOf(field), stack.indexOf(panel)) << "field must be above its panel";
            EXPECT_TRUE(panelArea.contains(field->geometry()));
            // For Panel1, x runs from 240 to 464, so the centre is 352 and SpinEdit2 at 381
            // passes.
            EXPECT_GE(field->x(), panelArea.center().x());
            for (const QLabel* label : panel->findChildren<QLabel*>()) {
                // Label geometry is relative to the panel and field geometry to the form, so the
                // label is mapped to the form before the two are compared. Label3 becomes x 258 to
                // 375, which ends just before SpinEdit2 begins at 381.
                const QRect labelArea(label->mapTo(&m_form, QPoint(0, 0)), label->size());
                EXPECT_FALSE(labelArea.intersects(field->geometry())) << label->objectName().toStdString();
            }
        }
    }
}

// Covers properties that have no column in the control table. The generated member pointers are
// used here in place of a lookup by name.
TEST_F(FormLayoutTest, OtherControlsStartAsDescribed) {
    EXPECT_TRUE(m_ui.Memo1->isReadOnly());
    EXPECT_EQ(m_ui.Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(m_ui.Memo1->blockCount(), 1);

    EXPECT_TRUE(m_ui.Edit1->isReadOnly());
    EXPECT_TRUE(m_ui.Edit1->text().isEmpty());

    EXPECT_EQ(m_ui.ProgressBar1->minimum(), 0);
    EXPECT_EQ(m_ui.ProgressBar1->value(), 0);
    EXPECT_FALSE(m_ui.ProgressBar1->isTextVisible());

    EXPECT_EQ(m_ui.TrackBar1->orientation(), Qt::Horizontal);
    EXPECT_FALSE(m_ui.TrackBar1->isSliderVisible());

    EXPECT_FALSE(m_ui.CheckBox1->isChecked());
    EXPECT_FALSE(m_ui.CheckBox2->isChecked());

    EXPECT_EQ(m_ui.Button2->accessibleDescription(),
              QString::fromUtf8("Отключение от блока и выход из программы"));
    // The two letters look the same in source text, so a wrong one could sit unnoticed in both the
    // form and the table. The code point tells them apart: 0x0425 against 0x0058.
    EXPECT_EQ(m_ui.Button2->text().at(0).unicode(), 0x0425) << "the Cyrillic letter, not a Latin X";
}

// The ranges are set by the form when it is made, from the editable range, not by its description.
class MadeFormTest : public ::testing::Test {
protected:
    MadeFormTest() {
        // The callback returns an empty list, which makes this input the same on every machine.
        // FormCreate() has to run before the test bodies, since they read the ranges it leaves
        // behind.
        FormOptions options;
        options.ports = [] { return QStringList{}; };
        m_form = std::make_unique<TForm1>(options);
        m_form->FormCreate();
    }

    // Returns null both when the name is missing and when the control is not a T, so a caller's
    // single null check covers the two cases.
    template <typename T>
    T* control(const char* name) const {
        return m_form->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<TForm1> m_form;
};

TEST_F(MadeFormTest, FieldsHaveTheirRanges) {
    for (const SpinRow& row : kSpinEdits) {
        SCOPED_TRACE(row.name);
        auto* spin = control<SpinEdit>(row.name);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(spin->minValue(), row.minValue);
        EXPECT_EQ(spin->maxValue(), row.maxValue);
        // The rows with 0 and 0 must report no limit at all, not a range that admits only zero.
        EXPECT_EQ(spin->isLimited(), row.minValue != row.maxValue);
        // Setting the ranges must not move the value, so 0 has to lie within every limited range.
        EXPECT_EQ(spin->value(), 0);
    }
}

// The probes assume that 5000 lies above kMaxSettingValue and -7 below kMinSettingValue; constants
// beyond them would need new probes. A limited field stops at its bound, while SpinEdit15 with
// bounds 0 and 0 takes both numbers unchanged, even though its editor is disabled for typing.
TEST_F(MadeFormTest, FieldsClampToTheirRangeOrTakeAnyValue) {
    for (const SpinRow& row : kSpinEdits) {
        SCOPED_TRACE(row.name);
        auto* spin = control<SpinEdit>(row.name);
        ASSERT_NE(spin, nullptr);
        spin->setValue(5000);
        EXPECT_EQ(spin->value(), row.minValue == row.maxValue ? 5000 : row.maxValue);
        spin->setValue(-7);
        EXPECT_EQ(spin->value(), row.minValue == row.maxValue ? -7 : row.minValue);
    }
}

TEST_F(MadeFormTest, TrackBarAndProgressBarHaveTheirRanges) {
    auto* trackBar = control<TrackBar>("TrackBar1");
    ASSERT_NE(trackBar, nullptr);
    EXPECT_EQ(trackBar->minimum(), kMinFrequencyCode);
    EXPECT_EQ(trackBar->maximum(), kMaxFrequencyCode);
    // The position must start at the lower end of the range, which need not be zero.
    EXPECT_EQ(trackBar->value(), kMinFrequencyCode);
    auto* progress = control<QProgressBar>("ProgressBar1");
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), kCalibrationSteps);
    EXPECT_EQ(progress->value(), 0);
}

TEST_F(FormLayoutTest, PanelCaptionsAreDrawnOnlyOnTheLinePanels) {
    for (Panel* panel : {m_ui.Panel1, m_ui.Panel2, m_ui.Panel3, m_ui.Panel4}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        EXPECT_TRUE(panel->showCaption());
        EXPECT_EQ(panel->frameShape(), QFrame::Box);
        EXPECT_EQ(panel->frameShadow(), QFrame::Plain);
        EXPECT_EQ(panel->lineWidth(), 1);
    }
    // Panel5 still stores a caption, which the control table checks; the flag governs only whether
    // it is drawn.
    EXPECT_FALSE(m_ui.Panel5->showCaption());
    EXPECT_FALSE(m_ui.Panel6->showCaption());
}

// Renders the label with room to spare on the right and below: visible ink outside its real size would be
// cut. Anti-aliasing fringes a few grey levels off the background are not counted.
bool labelInkOverflows(QLabel* label) {
    // Largest grey difference still ignored: on a background of 240, a pixel of 220 does not count
    // and one of 200 does.
    constexpr int kVisibleInk = 24;
    const QSize size = label->size();
    label->resize(size + QSize(40, 20));
    const QImage roomy = label->grab().toImage();
    // Restores the size before any return, so the caller's label keeps its layout geometry.
    label->resize(size);
    // The bottom right corner lies in the added space, farthest from the text, and so stands for
    // the bare background.
    const int background = qGray(roomy.pixel(roomy.width() - 1, roomy.height() - 1));
    for (int y = 0; y < roomy.height(); ++y) {
        for (int x = 0; x < roomy.width(); ++x) {
            // Either edge is enough. Label17, 81 by 19, is grabbed at 121 by 39, and ink at x 81
            // or beyond, or at y 19 or beyond, counts as cut.
            const bool outside = x >= size.width() || y >= size.height();
            if (outside && std::abs(qGray(roomy.pixel(x, y)) - background) > kVisibleInk) {
                return true;
            }
        }
    }
    return false;
}

// The layout's widths were made for Tahoma; with it the fixed-size texts must not be cut.
TEST_F(FormLayoutTest, FixedSizeTextsFitTheirControls) {
    ASSERT_TRUE(formFontInstalled()) << kNoFormFont;
    int checked = 0;
    for (const ControlRow& row : kControls) {
        QWidget* widget = control(row.name);
        ASSERT_NE(widget, nullptr);
        SCOPED_TRACE(row.name);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_FALSE(labelInkOverflows(label));
            ++checked;
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            QStyleOptionButton option;
            // Fills in the rectangle, state and font metrics from the button but not its text,
            // which is therefore set separately on the next line.
            option.initFrom(button);
            option.text = button->text();
            const bool isCheckBox = qobject_cast<const QCheckBox*>(button) != nullptr;
            // A check box loses part of its width to the indicator and a push button to its frame,
            // so each needs its own sub-element; the full widget width would be too generous.
            const QRect contents = button->style()->subElementRect(
                isCheckBox ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
            const QFontMetrics metrics = button->fontMetrics();
            EXPECT_LE(metrics.horizontalAdvance(button->text()), contents.width());
            EXPECT_LE(metrics.height(), contents.height());
            ++checked;
        }
    }
    // Labels, push buttons and check boxes, in that order. The total catches a cast that silently
    // stops matching, and it must be raised when a row of one of these kinds is added.
    EXPECT_EQ(checked, 22 + 12 + 2);
}

// Proves that the overflow check can fail at all; otherwise a helper that always returned false
// would let every label pass. Label17 goes from 81 to 77 pixels wide, which must cut into its last
// letter.
TEST_F(FormLayoutTest, OverflowCheckSeesACutLabel) {
    QLabel* label = m_ui.Label17;
    label->resize(label->width() - 4, label->height());
    EXPECT_TRUE(labelInkOverflows(label));
}

// QFontInfo reports the font Qt actually matched, whereas QFont would just repeat the request. The
// test environment has already registered the font, so both calls here are repeats and must still
// return true.
TEST(FormFont, TahomaResolvesToTheRegisteredFont) {
    ASSERT_TRUE(formFontInstalled()) << kNoFormFont;
    EXPECT_TRUE(registerFormFont());
    EXPECT_TRUE(registerFormFont()) << "a second call keeps the answer";
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kFormPixelSize);
    EXPECT_EQ(QFontInfo(font).family(), "Tahoma");
    EXPECT_EQ(QFontInfo(font).pixelSize(), kFormPixelSize);
}

// A new SpinEdit has both bounds at 0, which means unlimited, while a plain QSpinBox starts with 0
// to 99. The extremes of int check that no hidden limit is left, and 123456 that a large number is
// shown without digit grouping.
TEST(SpinEditControl, EqualBoundsMeanNoLimit) {
    SpinEdit spin;
    EXPECT_EQ(spin.minValue(), 0);
    EXPECT_EQ(spin.maxValue(), 0);
    EXPECT_FALSE(spin.isLimited());
    spin.setValue(INT_MAX);
    EXPECT_EQ(spin.value(), INT_MAX);
    spin.setValue(INT_MIN);
    EXPECT_EQ(spin.value(), INT_MIN);
    spin.setValue(123456);
    EXPECT_EQ(spin.text(), "123456");
}

TEST(SpinEditControl, ValuesClampToTheRange) {
    SpinEdit spin;
    // Setting only the upper bound is enough to make the range limited; the lower one stays at 0,
    // which is why -1 ends up as 0 below. The probes need kMaxSettingValue to lie between 1234 and
    // 5000.
    spin.setMaxValue(kMaxSettingValue);
    EXPECT_TRUE(spin.isLimited());
    spin.setValue(5000);
    EXPECT_EQ(spin.value(), kMaxSettingValue);
    EXPECT_EQ(spin.text(), QString::number(kMaxSettingValue));
    spin.setValue(-1);
    EXPECT_EQ(spin.value(), 0);
    spin.setValue(1234);
    EXPECT_EQ(spin.value(), 1234);

    // QSpinBox::setValue() is not virtual, so a call through the base pointer skips anything
    // SpinEdit declares under that name. It clamps correctly only if the base class holds the same
    // range. The property calls that follow try one more way in.
    QSpinBox* asBase = &spin;
    asBase->setValue(9999);
    EXPECT_EQ(spin.value(), kMaxSettingValue) << "the base class clamps to the same range";
    spin.setProperty("value", 5000);
    EXPECT_EQ(spin.property("value").toInt(), kMaxSettingValue);
    spin.setProperty("MinValue", 100);
    EXPECT_EQ(spin.minValue(), 100);
    EXPECT_EQ(spin.property("MaxValue").toInt(), kMaxSettingValue);
    spin.setValue(3);
    EXPECT_EQ(spin.value(), 100);
}

TEST(SpinEditControl, TextWithoutANumberCountsAsTheMinimum) {
    SpinEdit spin;
    spin.setMinValue(10);
    spin.setMaxValue(20);
    spin.setValue(15);
    // Empties the editor only. From then on value() must give the minimum, 10, and not the 15 that
    // was set before.
    spin.clear();
    EXPECT_TRUE(spin.text().isEmpty());
    EXPECT_EQ(spin.value(), 10);
    // Deliberately the same number as before the clearing: the text has to be written again even
    // if the control sees no change of value.
    spin.setValue(15);
    EXPECT_EQ(spin.text(), "15");
    EXPECT_EQ(spin.value(), 15);
}

// Disabling the editor blocks typed digits but neither the arrow keys nor stepBy(): the value goes
// from 5 to 6 with Key_Up and then to 4 with a step of -2. Key events are sent to the spin box
// itself, not to its inner line edit.
TEST(SpinEditControl, DisabledEditorRejectsTypingButStillSteps) {
    SpinEdit locked;
    locked.setEditorEnabled(false);
    EXPECT_FALSE(locked.isEditorEnabled());
    locked.setValue(5);
    QTest::keyClicks(&locked, "7");
    EXPECT_EQ(locked.text(), "5");
    QTest::keyClick(&locked, Qt::Key_Up);
    EXPECT_EQ(locked.value(), 6);
    locked.stepBy(-2);
    EXPECT_EQ(locked.value(), 4);

    SpinEdit open;
    open.setValue(5);
    QTest::keyClicks(&open, "7");
    // Where the 7 lands depends on the cursor and selection, so the test demands only that the
    // text has changed.
    EXPECT_NE(open.text(), "5") << "an enabled editor takes the typed digit";
}

TEST(TrackBarControl, PositionClampsToTheRange) {
    TrackBar bar;
    EXPECT_EQ(bar.orientation(), Qt::Horizontal);
    bar.setRange(kMinFrequencyCode, kMaxFrequencyCode);
    bar.setValue(0);
    EXPECT_EQ(bar.value(), kMinFrequencyCode);
    bar.setValue(150);
    EXPECT_EQ(bar.value(), kMaxFrequencyCode);
    bar.setValue(37);
    EXPECT_EQ(bar.value(), 37);
}

TEST(TrackBarControl, ChangeSignalFiresOnlyOnARealChange) {
    TrackBar bar;
    bar.setRange(kMinFrequencyCode, kMaxFrequencyCode);
    bar.setValue(kMinFrequencyCode);
    // The spy is attached after the range and start position are set, so that signals from the
    // setup are not counted.
    QSignalSpy changes(&bar, &QSlider::valueChanged);
    bar.setValue(kMinFrequencyCode);
    EXPECT_EQ(changes.count(), 0);
    bar.setValue(10);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 10);
    bar.setValue(10);
    EXPECT_EQ(changes.count(), 1);
    // The signal carries the clamped position, not the requested one: 500 arrives as
    // kMaxFrequencyCode. The later 1000 clamps to the same place and stays silent, and -5 returns
    // to the minimum as the third signal.
    bar.setValue(500);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).toInt(), kMaxFrequencyCode);
    bar.setValue(1000);
    EXPECT_EQ(changes.count(), 2) << "a value clamped to the current position is no change";
    bar.setValue(-5);
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(2).at(0).toInt(), kMinFrequencyCode);
}

// Moves the bar first and then draws it off screen; grab() needs no visible window. The bar is
// left at the new position.
QImage renderedAt(TrackBar& bar, int position) {
    bar.setValue(position);
    return bar.grab().toImage();
}

// Compares every pixel with the top left one, so a uniform or empty image gives false.
bool hasSeveralColours(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0)) {
                return true;
            }
        }
    }
    return false;
}

// The first half shows that a visible thumb does change the picture, which gives the later
// equalities their meaning. The final colour check rules out the trivial way to pass them, a bar
// that draws nothing.
TEST(TrackBarControl, HiddenSliderLeavesNoTraceOfThePosition) {
    TrackBar bar;
    bar.resize(150, 45);
    bar.setRange(kMinFrequencyCode, kMaxFrequencyCode);
    bar.setTickPosition(QSlider::TicksBelow);
    EXPECT_TRUE(bar.isSliderVisible());
    EXPECT_NE(renderedAt(bar, kMinFrequencyCode), renderedAt(bar, kMaxFrequencyCode))
        << "a drawn thumb moves";

    bar.setSliderVisible(false);
    EXPECT_FALSE(bar.isSliderVisible());
    const QImage atStart = renderedAt(bar, kMinFrequencyCode);
    EXPECT_EQ(atStart, renderedAt(bar, kMaxFrequencyCode));
    EXPECT_EQ(atStart, renderedAt(bar, 51));
    EXPECT_TRUE(hasSeveralColours(atStart)) << "the groove and ticks are still drawn";
}

// Bounding box of all differing pixels. It starts as a null rectangle, which leaves the other
// operand unchanged when united, so the first difference sets the box: (3, 2) and (7, 5) give x 3,
// y 2, width 5, height 4. Equal images return an empty rectangle. Both images must have the same
// size.
QRect differingArea(const QImage& a, const QImage& b) {
    QRect area;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

TEST(PanelControl, CaptionIsAPropertyAndDrawnCentredAtTheTop) {
    Panel panel;
    panel.resize(225, 160);
    QFont font = panel.font();
    font.setPixelSize(19);
    panel.setFont(font);
    EXPECT_TRUE(panel.showCaption());
    EXPECT_TRUE(panel.caption().isEmpty());
    // Taken after the size and font are set, so that the caption is the only thing that differs in
    // the next picture.
    const QImage blank = panel.grab().toImage();

    panel.setProperty("caption", QString::fromUtf8("Линия1"));
    EXPECT_EQ(panel.caption(), QString::fromUtf8("Линия1"));
    const QImage captioned = panel.grab().toImage();
    const QRect caption = differingArea(blank, captioned);
    ASSERT_FALSE(caption.isEmpty());
    // The caption has to stay within the first text line below the frame. Its centre may be at
    // most 3 pixels from 112, half the panel's width, since the ink of a word is rarely
    // symmetrical about its text box.
    EXPECT_LE(caption.bottom(), panel.fontMetrics().height() + panel.frameWidth());
    EXPECT_LE(std::abs(caption.center().x() - panel.width() / 2), 3);
    EXPECT_GT(caption.width(), 40) << "the whole word, not a stray pixel";

    panel.setProperty("showCaption", false);
    EXPECT_FALSE(panel.showCaption());
    // Hiding the caption must bring back exactly the blank picture, with the frame untouched, even
    // though the caption text is still set.
    EXPECT_EQ(panel.grab().toImage(), blank);
}

}  // namespace
