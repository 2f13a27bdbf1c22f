#include "errorbox.h"

#include "dialogflags.h"
#include "tform1.h"

#include "files/fileerrors.h"
#include "files/usertext.h"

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
    // Owned by the window whose handler failed (the main window when none is
    // active), so that the box stays above it and never hides on its own.
    QWidget* owner = previous ? previous.data() : Form1;
    const std::unique_ptr<QMessageBox> box = MakeErrorBox(text, owner);
    box->exec();
    if (previous)
        previous->activateWindow();
}

} // namespace

std::unique_ptr<QMessageBox> MakeErrorBox(const QString& text, QWidget* owner)
{
    // Application modality disables every window of the program meanwhile,
    // not only the owner.
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Critical, QString::fromUtf16(kApplicationTitle), text, QMessageBox::Ok, owner);
    // File contents reach messages; they must never be read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    // Last: QMessageBox adds its own hints to the flags given to its
    // constructor, and setting its modality resets them.
    box->setWindowFlags(kDialogFlags | Qt::MSWindowsFixedSizeDialogHint);
    return box;
}

void ShowErrorBox(const QString& message, const QString& cause)
{
    const QString text = files::ShownText(message, cause);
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
            const std::exception_ptr error = std::current_exception();
            ShowErrorBox(files::UserMessage(error), files::UserCause(error));
        }
    } catch (...) {
        // The box itself failed (out of memory): nothing is left to tell the
        // user with, and the event loop must still not see the exception.
    }
}

} // namespace app
