#pragma once

#include <QWidget>

namespace app {

/// A label whose text casts a 1-pixel shadow below and to the right, in the
/// button-highlight colour (QPalette::Light). Centred, word-wrapped.
class ShadowLabel : public QWidget {
    Q_OBJECT
public:
    explicit ShadowLabel(const QString& text, QWidget* parent = nullptr);

    /// The text shown, and the change of it (repaints).
    QString text() const { return text_; }
    void setText(const QString& text);
    /// The text's size at the current width, shadow included.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace app
