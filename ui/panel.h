#pragma once

#include <QFrame>
#include <QString>

// A framed area with a single plain border and an optional caption centred along its top edge,
// drawn in the panel's own font.
class Panel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(bool showCaption READ showCaption WRITE setShowCaption)
public:
    explicit Panel(QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    bool showCaption() const { return m_showCaption; }
    void setShowCaption(bool show);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_caption;
    bool m_showCaption = true;
};
