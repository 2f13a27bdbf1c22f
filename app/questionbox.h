#pragma once
// The program's questions: the application title, the dialogs' flags and
// the Russian words on the buttons.

#include "dialogflags.h"
#include "errorbox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <memory>

namespace app {

/// A question box owned by parent with text and buttons (any of Yes, No,
/// Cancel); Cancel, where there is one, answers Escape.
inline std::unique_ptr<QMessageBox> MakeQuestionBox(QWidget* parent, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Question, QString::fromUtf16(kApplicationTitle), text, buttons, parent);
    box->setWindowFlags(kDialogFlags | Qt::MSWindowsFixedSizeDialogHint);
    box->setTextFormat(Qt::PlainText);
    // The words whether Qt's translations are installed or not.
    for (const auto& [button, word] : {std::pair{QMessageBox::Yes, "Да"}, std::pair{QMessageBox::No, "Нет"},
             std::pair{QMessageBox::Cancel, "Отмена"}})
        if (QAbstractButton* b = box->button(button))
            b->setText(QString::fromUtf8(word));
    box->setDefaultButton(defaultButton);
    if (buttons.testFlag(QMessageBox::Cancel))
        box->setEscapeButton(QMessageBox::Cancel);
    return box;
}

} // namespace app
