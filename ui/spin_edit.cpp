/*
 * Both limit setters store their value and rerun applyRange, which passes the pair to QSpinBox;
 * value and setValue then clamp to the range held there.
 */
#include "spin_edit.h"

#include <QLineEdit>

#include <algorithm>
#include <limits>

SpinEdit::SpinEdit(QWidget* parent) : QSpinBox(parent) {
    applyRange();
}

void SpinEdit::setMinValue(int minValue) {
    m_minValue = minValue;
    // With limits still 0 and 0, setting the minimum to 5 first gives the range 5 to 5 until the
    // maximum follows.
    applyRange();
}

void SpinEdit::setMaxValue(int maxValue) {
    m_maxValue = maxValue;
    applyRange();
}

void SpinEdit::setEditorEnabled(bool enabled) {
    m_editorEnabled = enabled;
    lineEdit()->setReadOnly(!enabled);
}

int SpinEdit::value() const {
    bool isNumber = false;
    const int typed = locale().toInt(cleanText(), &isNumber);
    return isNumber ? clamped(typed) : m_minValue;
}

void SpinEdit::setValue(int value) {
    QSpinBox::setValue(clamped(value));
}

int SpinEdit::clamped(int value) const {
    // QSpinBox keeps its own range in step with ours (and orders a reversed pair), so clamp to that.
    return isLimited() ? std::clamp(value, minimum(), maximum()) : value;
}

void SpinEdit::applyRange() {
    if (isLimited()) {
        setRange(m_minValue, m_maxValue);
    } else {
        // QSpinBox starts at 0 to 99, so having no limits must be spelled out.
        setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    }
}
