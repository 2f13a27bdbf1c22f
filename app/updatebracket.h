#pragma once

#include <QWidget>

namespace app {

/// Holds a widget's repainting off from construction to destruction, so that
/// a control filled line by line repaints once, also when the filling fails.
class UpdateBracket {
public:
    explicit UpdateBracket(QWidget* widget)
        : widget_(widget)
    {
        widget_->setUpdatesEnabled(false);
    }
    ~UpdateBracket() { widget_->setUpdatesEnabled(true); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    QWidget* widget_;
};

} // namespace app
