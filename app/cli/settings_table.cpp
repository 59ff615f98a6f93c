/*
 * Lays out a unit's settings as text rows and words the differences between written and held
 * values. The table is built by row(), which pads each label and cell to a fixed width so that the
 * columns line up. Nothing is printed here; callers get the strings.
 */
#include "settings_table.h"

#include "settings_file.h"

using namespace zorvik;

namespace {

// Padding never cuts: a label over 16 characters or a cell over 8 stays whole and pushes the rest
// of its row to the right.
constexpr int kLabelWidth = 16;
constexpr int kColumnWidth = 8;

QString row(const QString& label, const QStringList& cells) {
    QString text = label.leftJustified(kLabelWidth);
    for (const QString& cell : cells) {
        text += cell.rightJustified(kColumnWidth);
    }
    return text;
}

QStringList cells(const LineWords& words) {
    QStringList texts;
    for (const std::uint16_t word : words) {
        texts.append(QString::number(word));
    }
    return texts;
}

QString yesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// The switch is held as a number in a difference, so any non-zero value reads as "true". The table
// itself says "yes" or "no".
QString valueText(SettingsField field, int value) {
    if (field == SettingsField::ControlDisabled) {
        return value != 0 ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QString::number(value);
}

}  // namespace

QStringList settingsTable(const QString& port, const SettingsReply& reply) {
    const UnitSettings& settings = reply.settings;
    QStringList header;
    for (int line = 1; line <= kLineCount; ++line) {
        header.append(QStringLiteral("line %1").arg(line));
    }
    const auto name = [](SettingsField field) { return settingsFieldName(field); };
    return {
        row(QStringLiteral("port"), {}) + port,
        row(QString(), header),
        row(name(SettingsField::Range), cells(settings.range)),
        row(name(SettingsField::ErrorDuration), cells(settings.errorDuration)),
        row(name(SettingsField::ShortCircuit), cells(settings.shortCircuit)),
        row(QStringLiteral("calibration"), cells(reply.calibration)),
        row(name(SettingsField::FrequencyCode), {QString::number(settings.frequencyCode)}),
        row(name(SettingsField::IntervalMinutes), {QString::number(settings.intervalMinutes)}),
        row(name(SettingsField::ControlDisabled), {yesNo(settings.controlDisabled)}),
    };
}

// `line` counts from 1 and is printed unchanged; for a setting of the whole unit it is left out.
QString settingPlace(SettingsField field, int line) {
    QString place = settingsFieldPath(field, line);
    if (isPerLineField(field)) {
        place += QStringLiteral(" (line %1)").arg(line);
    }
    return place;
}

QString differenceLine(const SettingDifference& difference) {
    return QStringLiteral("%1: wrote %2, unit holds %3")
        .arg(settingPlace(difference.field, difference.line), valueText(difference.field, difference.written),
             valueText(difference.field, difference.held));
}
