#include "nativesavedialog.h"

#include "errorbox.h"
#include "filechooser.h"

#include "files/fileerrors.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QWidget>

#if defined(_WIN32)
#include <windows.h>

#include <commdlg.h>
#include <shobjidl.h>

#include <cerrno>
#include <string>
#include <utility>
#endif

namespace app {

#if defined(_WIN32)

namespace {

// Owns one reference to a COM object.
template <class T> class ComRef {
public:
    ComRef() = default;
    ~ComRef()
    {
        if (p_)
            p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    /// For the calls that hand out a new reference.
    void** out() { return reinterpret_cast<void**>(&p_); }
    T** put() { return &p_; }

private:
    T* p_ = nullptr;
};

QString pathOf(IShellItem* item)
{
    PWSTR path = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return {};
    const QString result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return result;
}

// The folder the dialog shows and the text of its name box; nullopt when
// either cannot be read.
std::optional<std::pair<QString, QString>> folderAndTypedName(IFileDialog* dialog)
{
    ComRef<IShellItem> current;
    PWSTR typed = nullptr;
    if (FAILED(dialog->GetFolder(current.put())) || FAILED(dialog->GetFileName(&typed)) || !typed)
        return std::nullopt;
    const QString name = QString::fromWCharArray(typed);
    CoTaskMemFree(typed);
    return std::pair{pathOf(current.get()), name};
}

// Windows' dialog walks into a folder whose name is typed, as Qt's does, and
// a second Save then writes inside it without a word. A name the filter
// lists as a result file is meant as the file: going into a folder of that
// name is refused, with the command's own message; any other folder is
// walked into as usual. On Save the name typed is noted: a dialog may add
// the filter's extension to it (wine's does) where the common dialog added
// none (NameAsTyped).
class SaveDialogEvents final : public IFileDialogEvents {
public:
    explicit SaveDialogEvents(FileFilter filter)
        : filter_(std::move(filter))
    { }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IFileDialogEvents)) {
            *object = static_cast<IFileDialogEvents*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog* dialog, IShellItem* target) override
    {
        const auto typed = folderAndTypedName(dialog);
        const QString to = pathOf(target);
        if (!typed || !WalksIntoTypedFileName(typed->first, typed->second, to, filter_))
            return S_OK;
        const files::WriteError refusal = files::CannotCreate(QDir::toNativeSeparators(to), EISDIR);
        const std::wstring text
            = files::ShownText(QString::fromUtf8(refusal.what()), refusal.cause()).toStdWString();
        HWND owner = nullptr;
        ComRef<IOleWindow> window;
        if (SUCCEEDED(dialog->QueryInterface(IID_IOleWindow, window.out())))
            window->GetWindow(&owner);
        const std::wstring caption = QString::fromUtf16(kApplicationTitle).toStdWString();
        MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    }

    HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog* dialog) override
    {
        if (const auto typed = folderAndTypedName(dialog))
            typedPath_ = TypedSavePath(typed->first, typed->second);
        return S_OK;
    }

    /// The full path typed when the dialog was confirmed (TypedSavePath);
    /// empty when the folder is none of the file system's (a library).
    const QString& typedPath() const { return typedPath_; }
    HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnShareViolation(
        IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override
    {
        return E_NOTIMPL;
    }

private:
    ~SaveDialogEvents() = default;
    LONG refs_ = 1;
    FileFilter filter_;
    QString typedPath_;
};

HWND ownerOf(QWidget* parent)
{
    return parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
}

// The common dialog of old, where the item dialog cannot be made.
std::optional<QString> runCommonDialog(QWidget* parent, const exporting::SaveDialogState& dialog)
{
    // "TEXT\0PATTERNS\0\0": one entry, selected.
    std::wstring filter = dialog.filter.toStdWString();
    filter.push_back(L'\0');
    filter += dialog.filterPatterns.toStdWString();
    filter.push_back(L'\0');
    const std::wstring title = dialog.title.toStdWString();
    const std::wstring folder = QDir::toNativeSeparators(dialog.initialDir).toStdWString();
    std::wstring file = QDir::toNativeSeparators(dialog.fileName).toStdWString();
    file.resize(32768, L'\0'); // the longest path Windows takes

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ownerOf(parent);
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = title.c_str();
    // The command asks about replacing, once, about the name it writes.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&ofn))
        return std::nullopt;
    return QDir::fromNativeSeparators(QString::fromWCharArray(file.c_str()));
}

} // namespace

bool HasNativeSaveDialog()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}

std::optional<QString> RunNativeSaveDialog(QWidget* parent, const exporting::SaveDialogState& dialog)
{
    // Qt's Windows platform has set COM up on this thread already (this then
    // only counts); under another platform (the tests') it is set up here.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const auto uninitialise = qScopeGuard([com] {
        if (SUCCEEDED(com))
            CoUninitialize();
    });
    ComRef<IFileSaveDialog> d;
    if (FAILED(CoCreateInstance(
            CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileSaveDialog, d.out())))
        return runCommonDialog(parent, dialog);

    FILEOPENDIALOGOPTIONS options = 0;
    d->GetOptions(&options);
    // The command asks about replacing, once, about the name it writes, and
    // says itself what is wrong with a name that cannot be written; no
    // default extension, so that the name typed comes back as typed.
    options &= ~(FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST);
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
    d->SetOptions(options);

    const std::wstring filterText = dialog.filter.toStdWString();
    const std::wstring patterns = dialog.filterPatterns.toStdWString();
    const COMDLG_FILTERSPEC fileType{filterText.c_str(), patterns.c_str()};
    d->SetFileTypes(1, &fileType);
    d->SetFileTypeIndex(1);
    d->SetTitle(dialog.title.toStdWString().c_str());

    // A default name with a folder starts the dialog there, as the common
    // dialog did; the name box shows the name alone.
    QString folder = dialog.initialDir;
    QString name = dialog.fileName;
    const QString named = QDir::fromNativeSeparators(dialog.fileName);
    if (named.contains(QLatin1Char('/'))) {
        const QFileInfo info(named);
        folder = info.absolutePath();
        name = info.fileName();
    }
    if (!folder.isEmpty()) {
        ComRef<IShellItem> start;
        const std::wstring native = QDir::toNativeSeparators(QDir(folder).absolutePath()).toStdWString();
        if (SUCCEEDED(SHCreateItemFromParsingName(native.c_str(), nullptr, IID_IShellItem, start.out())))
            d->SetFolder(start.get());
    }
    d->SetFileName(QDir::toNativeSeparators(name).toStdWString().c_str());

    auto* events = new SaveDialogEvents(SaveFilter(dialog));
    const auto release = qScopeGuard([events] { events->Release(); });
    DWORD cookie = 0;
    const bool advised = SUCCEEDED(d->Advise(events, &cookie));
    const HRESULT shown = d->Show(ownerOf(parent));
    if (advised)
        d->Unadvise(cookie);
    if (FAILED(shown))
        return std::nullopt; // Cancel, or a dialog that could not show
    ComRef<IShellItem> chosen;
    const QString path = SUCCEEDED(d->GetResult(chosen.put())) ? pathOf(chosen.get()) : QString();
    if (path.isEmpty())
        return std::nullopt;
    return NameAsTyped(path, events->typedPath(), QFileInfo::exists(path));
}

#else

bool HasNativeSaveDialog()
{
    return false;
}

std::optional<QString> RunNativeSaveDialog(QWidget*, const exporting::SaveDialogState&)
{
    return std::nullopt;
}

#endif

} // namespace app
