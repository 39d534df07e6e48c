#pragma once

#include <QWidget>

// A frame around a group of controls, with an optional caption set into its top
// edge. Drawn with plain lines: a plain frame is one etched rectangle, a raised
// one adds a raised panel border inside it.
class CaptionFrame : public QWidget {
    Q_OBJECT
public:
    CaptionFrame(const QString& caption, bool raised, QWidget* parent);

    const QString& caption() const { return caption_; }
    bool isRaised() const { return raised_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    bool raised_;
};
