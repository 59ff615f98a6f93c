#pragma once

#include <QSpinBox>

// A spin box with the rules the settings fields were designed around: MinValue and MaxValue equal
// (both 0 by default) mean no range at all, the value is the integer in the text (the minimum when
// the text holds none), and reading or setting a value clamps it to the range.
class SpinEdit : public QSpinBox {
    Q_OBJECT
    // Redeclared so that the property system uses these rules too; moc cannot name the base class's
    // valueChanged(int) as NOTIFY here, connect to the signal itself.
    Q_PROPERTY(int value READ value WRITE setValue USER true)
    Q_PROPERTY(int MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(bool editorEnabled READ isEditorEnabled WRITE setEditorEnabled)
public:
    explicit SpinEdit(QWidget* parent = nullptr);

    int minValue() const { return m_minValue; }
    void setMinValue(int minValue);
    int maxValue() const { return m_maxValue; }
    void setMaxValue(int maxValue);
    bool isLimited() const { return m_minValue != m_maxValue; }

    // With the editor off the operator cannot type, but the arrows and arrow keys still step.
    bool isEditorEnabled() const { return m_editorEnabled; }
    void setEditorEnabled(bool enabled);

    // value() and setValue() hide QSpinBox's own: callers holding a SpinEdit get the rules above.
    int value() const;

public slots:
    void setValue(int value);

private:
    int clamped(int value) const;
    void applyRange();

    int m_minValue = 0;
    int m_maxValue = 0;
    bool m_editorEnabled = true;
};
