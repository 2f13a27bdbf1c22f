// Windows' own save dialog, driven through its windows as a user would: a
// thread timer runs inside the dialog's modal loop, types into the name box
// and presses Save. Built for Windows only (run under wine by scripts/windows,
// which gives it a display).
#include "app/errorbox.h"
#include "app/nativesavedialog.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

using namespace app;

namespace {

QString classOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return QString::fromWCharArray(name);
}

QString textOf(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return QString::fromWCharArray(text.c_str());
}

std::vector<HWND> childWindows(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The visible dialog windows of this thread with the caption given, owned by
// owner when one is given.
HWND findDialog(const QString& caption, HWND owner = nullptr)
{
    struct Search {
        QString caption;
        HWND owner;
        HWND found = nullptr;
    } search{caption, owner};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM data) {
            auto* s = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && classOf(window) == QLatin1String("#32770")
                && textOf(window) == s->caption && (!s->owner || GetWindow(window, GW_OWNER) == s->owner)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The steps a user takes, one at a time: each is tried on every tick until
// it reports done. A step that never gets done ends the dialog, so that a
// failure cannot hang the test.
class Driver {
public:
    using Step = std::function<bool()>;

    explicit Driver(std::vector<Step> steps)
        : steps_(std::move(steps))
        , timer_(SetTimer(nullptr, 0, 50, &Driver::tick)) // ticks only once the dialog runs
    {
        current = this;
    }
    ~Driver()
    {
        KillTimer(nullptr, timer_);
        current = nullptr;
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    bool finished() const { return next_ == steps_.size(); }
    /// Set on a time-out: the step that was not reached, from 1.
    size_t stuckAt = 0;
    HWND dialog = nullptr;

private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        Driver* d = current;
        if (!d || d->busy_ || d->finished())
            return;
        d->busy_ = true; // a step may run a modal loop of its own
        if (d->steps_[d->next_]()) {
            ++d->next_;
            d->ticks_ = 0;
        } else if (++d->ticks_ > 200) { // 10 s
            d->stuckAt = d->next_ + 1;
            d->next_ = d->steps_.size();
            if (d->dialog)
                PostMessageW(d->dialog, WM_COMMAND, IDCANCEL, 0);
        }
        d->busy_ = false;
    }

    static inline Driver* current = nullptr;
    std::vector<Step> steps_;
    size_t next_ = 0;
    int ticks_ = 0;
    bool busy_ = false;
    UINT_PTR timer_ = 0;
};

HWND nameBox(HWND dialog, const QString& holding)
{
    for (HWND child : childWindows(dialog))
        if (classOf(child).compare(QLatin1String("Edit"), Qt::CaseInsensitive) == 0
            && textOf(child) == holding)
            return child;
    return nullptr;
}

void press(HWND dialog, int button)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

// Types text into the name box and presses Save; false while there is no box.
bool typeAndSave(HWND dialog, HWND name, const wchar_t* text)
{
    if (!name)
        return false;
    SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    press(dialog, IDOK);
    return true;
}

} // namespace

class TestNativeSaveDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesAFolderAtAResultName();
    void walksIntoAnyOtherFolder();
    void cancelReturnsNothing();

private:
    exporting::SaveDialogState stateIn(const QString& dir) const;
    QTemporaryDir dir_;
};

void TestNativeSaveDialog::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("r ZRT.txt")));
    QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("sub")));
}

exporting::SaveDialogState TestNativeSaveDialog::stateIn(const QString& dir) const
{
    exporting::SaveDialogState state;
    state.title = QString::fromUtf8(exporting::SaveDialogState::kAnalysisTitle);
    state.fileName = QDir(dir).filePath(QStringLiteral("new ZRT.txt"));
    return state;
}

// regression: the dialog went into the folder named like the report, and a
// second Save wrote inside it.
void TestNativeSaveDialog::refusesAFolderAtAResultName()
{
    const exporting::SaveDialogState state = stateIn(dir_.path());
    QString shown;
    HWND box = nullptr;
    Driver* driver = nullptr;
    Driver d({
        [&] { return (driver->dialog = findDialog(state.title)) != nullptr; },
        [&] {
            return typeAndSave(
                driver->dialog, nameBox(driver->dialog, QStringLiteral("new ZRT.txt")), L"r ZRT.txt");
        },
        [&] {
            box = findDialog(QString::fromUtf16(kApplicationTitle), driver->dialog);
            if (!box)
                return false;
            for (HWND child : childWindows(box))
                if (classOf(child).compare(QLatin1String("Static"), Qt::CaseInsensitive) == 0)
                    shown += textOf(child);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            return true;
        },
        // The dialog stays, in the same folder, with the name kept.
        [&] {
            if (!IsWindow(driver->dialog) || IsWindow(box))
                return false;
            return typeAndSave(
                driver->dialog, nameBox(driver->dialog, QStringLiteral("r ZRT.txt")), L"r ZRT 2.txt");
        },
    });
    driver = &d;
    const std::optional<QString> chosen = RunNativeSaveDialog(nullptr, state);
    QCOMPARE(d.stuckAt, size_t{0});
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QString expected
        = QStringLiteral("Cannot create file %1.\nПод этим именем уже есть папка: выберите другое имя файла.")
              .arg(QDir::toNativeSeparators(QDir(dir_.path()).filePath(QStringLiteral("r ZRT.txt"))));
    // The shell may spell the temporary folder in other letter case.
    QCOMPARE(shown.toLower(), expected.toLower());
    // Exactly the name typed: no extension added.
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->toLower(), QDir(dir_.path()).filePath(QStringLiteral("r ZRT 2.txt")).toLower());
}

// A folder name the filter does not list is walked into, without a word.
void TestNativeSaveDialog::walksIntoAnyOtherFolder()
{
    const exporting::SaveDialogState state = stateIn(dir_.path());
    int waited = 0;
    bool refused = false;
    Driver* driver = nullptr;
    Driver d({
        [&] { return (driver->dialog = findDialog(state.title)) != nullptr; },
        [&] {
            return typeAndSave(
                driver->dialog, nameBox(driver->dialog, QStringLiteral("new ZRT.txt")), L"sub");
        },
        // No message, while the dialog goes in.
        [&] {
            if (const HWND box = findDialog(QString::fromUtf16(kApplicationTitle), driver->dialog)) {
                refused = true;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
            return ++waited > 10;
        },
        [&] {
            HWND name = nameBox(driver->dialog, QStringLiteral("sub"));
            if (!name)
                name = nameBox(driver->dialog, QString());
            return typeAndSave(driver->dialog, name, L"x.txt");
        },
    });
    driver = &d;
    const std::optional<QString> chosen = RunNativeSaveDialog(nullptr, state);
    QCOMPARE(d.stuckAt, size_t{0});
    QVERIFY(!refused);
    QVERIFY(chosen.has_value());
    QCOMPARE(chosen->toLower(), QDir(dir_.path()).filePath(QStringLiteral("sub/x.txt")).toLower());
}

void TestNativeSaveDialog::cancelReturnsNothing()
{
    const exporting::SaveDialogState state = stateIn(dir_.path());
    Driver* driver = nullptr;
    Driver d({
        [&] {
            driver->dialog = findDialog(state.title);
            if (driver->dialog)
                press(driver->dialog, IDCANCEL);
            return driver->dialog != nullptr;
        },
    });
    driver = &d;
    QCOMPARE(RunNativeSaveDialog(nullptr, state), std::nullopt);
    QCOMPARE(d.stuckAt, size_t{0});
}

QTEST_MAIN(TestNativeSaveDialog)
#include "tst_nativesavedialog.moc"
