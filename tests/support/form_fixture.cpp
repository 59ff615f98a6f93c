/*
 * Sets a window up against a simulated unit and lets tests read and work its widgets by object
 * name. The constructor starts the unit; makeForm() or startForm() must then create the window
 * before the widget helpers are used, since they search in it.
 */
#include "form_fixture.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "form_font.h"
#include "frame_bytes.h"

// Sets up the widgets alone, without a TForm1, so the text holds nothing that start-up adds.
QString memoAtStart() {
    QWidget form;
    Ui::TForm1 ui;
    ui.setupUi(&form);
    return ui.Memo1->toPlainText();
}

QByteArray settingsReplyBytes(const zorvik::UnitSettings& settings, zorvik::LineWords calibration,
                              std::uint8_t status) {
    zorvik::SettingsReply reply;
    reply.settings = settings;
    reply.calibration = calibration;
    reply.status = status;
    return zorvik::toBytes(zorvik::encodeSettingsReply(reply));
}

zorvik::UnitSettings distinctSettings() {
    zorvik::UnitSettings settings;
    settings.range = {101, 102, 103, 104};
    settings.errorDuration = {201, 202, 203, 204};
    settings.shortCircuit = {301, 302, 303, 304};
    settings.frequencyCode = 10;
    settings.intervalMinutes = 300;
    settings.controlDisabled = true;
    return settings;
}

FormFixture::FormFixture() {
    registerFormFont();
    unit.setDrifting(false);
    EXPECT_TRUE(unit.start()) << unit.errorString().toStdString();
}

TForm1& FormFixture::makeForm(std::optional<QStringList> ports, zorvik::Sleeper sleep) {
    FormOptions options;
    if (ports) {
        // The callback keeps its own copy of the list, because it is called after this parameter
        // is gone.
        options.ports = [ports = *ports] { return ports; };
    } else {
        options.ports = [this] { return QStringList{unit.portName()}; };
    }
    options.sleep = std::move(sleep);
    form = std::make_unique<TForm1>(options);
    return *form;
}

TForm1& FormFixture::startForm(std::optional<QStringList> ports, zorvik::Sleeper sleep) {
    makeForm(std::move(ports), std::move(sleep)).FormCreate();
    return *form;
}

QStringList FormFixture::logLines() {
    // An empty memo gives one empty line, not an empty list.
    return control<QPlainTextEdit>("Memo1")->toPlainText().split(QLatin1Char('\n'));
}

int FormFixture::spinValue(const char* name) { return control<QSpinBox>(name)->value(); }

void FormFixture::setSpinValue(const char* name, int value) { control<QSpinBox>(name)->setValue(value); }

bool FormFixture::enabled(const char* name) { return control<QWidget>(name)->isEnabled(); }

// isHidden() reports an explicit hide, so it also works while the window itself is unshown.
bool FormFixture::hidden(const char* name) { return control<QWidget>(name)->isHidden(); }

// A disabled button ignores click().
void FormFixture::click(const char* button) { control<QPushButton>(button)->click(); }
