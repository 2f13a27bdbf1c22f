#pragma once
// The ground most command-line tests stand on: a fresh folder with a key and
// one good result file.

#include "clirun.h"
#include "fixtures.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fixtures {

/// A temporary folder holding test.ini (ScrambleKey = kKey) and good.cry (the
/// valid result of validLines()); removed with the object.
class CliFolder {
public:
    CliFolder()
        : ini_(dir_.filePath(QStringLiteral("test.ini")))
        , good_(dir_.filePath(QStringLiteral("good.cry")))
        , valid_(dir_.isValid() && writeIni(ini_) && writeResultFile(good_, joinLines(validLines())))
    { }

    /// False when the folder or one of its files could not be made.
    bool isValid() const { return valid_; }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString dirPath() const { return dir_.path(); }
    const QString& ini() const { return ini_; }
    const QString& good() const { return good_; }

    /// vesk-zrt-cli --config test.ini ARGS (see runCli).
    CliRun run(const QStringList& args, int timeoutMs = 60000) const
    {
        return runCli(QStringList{QStringLiteral("--config"), ini_} + args, timeoutMs);
    }

private:
    QTemporaryDir dir_;
    QString ini_, good_;
    bool valid_;
};

} // namespace fixtures
