#pragma once
// Output names claimed in input order within one export run.

#include "files/inputset.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace exporting {

using files::FoldedName;

/// The names taken so far in a run. Claims are made in input order, so which
/// of two inputs gets a name never depends on the number of workers.
class NameClaims {
public:
    /// Claims every name for input. When an earlier input holds one of them
    /// (compared by FoldedName), claims nothing and returns the message
    /// naming both; else returns an empty string.
    QString claim(const QStringList& names, const QString& input);
    /// claim() with the names' FoldedName given, in the same order.
    QString claim(const QStringList& names, const QStringList& folded, const QString& input);

private:
    QHash<QString, QString> taken_; ///< folded name -> the input that took it
};

} // namespace exporting
