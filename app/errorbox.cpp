#include "errorbox.h"

#include "errortext.h"

#include "files/fileerrors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <exception>

namespace app {

namespace {

ErrorBoxFn& replacement()
{
    static ErrorBoxFn box;
    return box;
}

void showRealBox(const QString& text)
{
    const QPointer<QWidget> previous = QApplication::activeWindow();
    const std::unique_ptr<QMessageBox> box = MakeErrorBox(text);
    box->exec();
    if (previous)
        previous->activateWindow();
}

} // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text)
{
    // No parent: the box belongs to the application, not to one window, and
    // application modality disables every window of the program meanwhile.
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Critical, QString::fromUtf16(kApplicationTitle), text, QMessageBox::Ok);
    // File contents reach messages; they must never be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void ShowErrorBox(const QString& message)
{
    const QString text = ErrorBoxText(message);
    if (const ErrorBoxFn& box = replacement())
        box(text);
    else
        showRealBox(text);
}

ErrorBoxFn SetErrorBox(ErrorBoxFn box)
{
    ErrorBoxFn previous = std::move(replacement());
    replacement() = std::move(box);
    return previous;
}

void RunHandler(const std::function<void()>& handler) noexcept
{
    try {
        try {
            handler();
        } catch (...) {
            ShowErrorBox(files::UserMessage(std::current_exception()));
        }
    } catch (...) {
        // The box itself failed (out of memory): nothing is left to tell the
        // user with, and the event loop must still not see the exception.
    }
}

} // namespace app
