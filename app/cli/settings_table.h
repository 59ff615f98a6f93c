#pragma once

#include <QString>
#include <QStringList>

#include "protocol.h"
#include "settings_diff.h"

// The settings a unit reported, as a table for a person: one row per setting, one column per line.
QStringList settingsTable(const QString& port, const zorvik::SettingsReply& reply);

// "lines[1].range (line 2)", "intervalMinutes"
QString settingPlace(zorvik::SettingsField field, int line);

// "lines[1].range (line 2): wrote 600, unit holds 650"
QString differenceLine(const zorvik::SettingDifference& difference);
