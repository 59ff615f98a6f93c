#pragma once

#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QStringList>
#include <QWidget>
#include <memory>

#include "unit1.h"
#include "unit_simulator.h"

// Memo1's content as the form sets it, before the first scan.
QString memoAtStart();

// The bytes of a SettingsReply, for scripting the unit's answer.
QByteArray settingsReplyBytes(const zorvik::UnitSettings& settings, zorvik::LineWords calibration = {},
                              std::uint8_t status = 0);

// Settings unlike the simulated unit's own and unlike each other field by field, so that a value shown or
// sent in the wrong place shows.
zorvik::UnitSettings distinctSettings();

// A window started against a simulated unit on a pseudo-terminal.
class FormFixture : public ::testing::Test {
protected:
    FormFixture();

    // Makes the window, which starts once it is shown and painted; the unit is on the only port it scans
    // unless `ports` says otherwise.
    TForm1& makeForm(std::optional<QStringList> ports = std::nullopt, zorvik::Sleeper sleep = {});
    // Makes the window and starts it unshown: its first scan is over on return.
    TForm1& startForm(std::optional<QStringList> ports = std::nullopt, zorvik::Sleeper sleep = {});

    template <class Control>
    Control* control(const char* name) {
        auto* found = form->findChild<Control*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QStringList logLines();
    int spinValue(const char* name);
    void setSpinValue(const char* name, int value);
    bool enabled(const char* name);
    bool hidden(const char* name);
    void click(const char* button);

    zorvik::sim::UnitSimulator unit;
    std::unique_ptr<TForm1> form;
};
