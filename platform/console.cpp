#include "console.h"

#include "fonts.h"

#include <QByteArray>
#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shellapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

bool writeUtf8(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const auto size = static_cast<std::size_t>(bytes.size());
    return std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
}

} // namespace

QString shownBytes(const QByteArray& raw)
{
    QString shown;
    for (qsizetype i = 0; i < raw.size();) {
        const auto b = static_cast<unsigned char>(raw[i]);
        const qsizetype len = b < 0x80 ? 1
            : (b >> 5) == 0x6          ? 2
            : (b >> 4) == 0xE          ? 3
            : (b >> 3) == 0x1E         ? 4
                                       : 0;
        bool valid = len > 0 && i + len <= raw.size();
        for (qsizetype k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
        if (valid) {
            QStringDecoder decode(QStringDecoder::Utf8);
            const QString part = decode(raw.mid(i, len));
            valid = !decode.hasError(); // overlong forms and surrogates too
            if (valid) {
                shown += part;
                i += len;
                continue;
            }
        }
        shown += QStringLiteral("\\x") + QString::number(b, 16).toUpper().rightJustified(2, u'0');
        ++i;
    }
    return shown;
}

#if defined(_WIN32)

QStringList undecodableArguments(int, char**)
{
    return {};
}

QStringList commandLineArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        QStringList args;
        for (int i = 0; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return args;
    }
    QStringList args;
    for (int i = 0; i < count; ++i)
        args << QString::fromWCharArray(wide[i]);
    LocalFree(wide);
    return args;
}

void useBinaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

namespace {

HANDLE consoleOf(std::FILE* stream)
{
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

bool isConsole(std::FILE* stream)
{
    return consoleOf(stream) != nullptr;
}

bool writeText(std::FILE* stream, const QString& text)
{
    if (std::fflush(stream) != 0)
        return false;
    const HANDLE console = consoleOf(stream);
    if (!console) {
        return writeUtf8(stream, text);
    }
    // The export's progress bar redraws its line with an escape sequence,
    // which a console only follows in this mode; its own mode comes back.
    DWORD mode = 0;
    GetConsoleMode(console, &mode);
    SetConsoleMode(console, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    // Old consoles take at most about 64 KB a call.
    constexpr qsizetype kChunk = 8192;
    bool ok = true;
    for (qsizetype at = 0; ok && at < text.size(); at += kChunk) {
        const qsizetype n = std::min(kChunk, text.size() - at);
        DWORD written = 0;
        ok = WriteConsoleW(console, text.utf16() + at, static_cast<DWORD>(n), &written, nullptr) != 0
            && written == static_cast<DWORD>(n);
    }
    SetConsoleMode(console, mode);
    return ok;
}

void prepareOffscreenDrawing()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads its font folder from this variable in the ANSI code page, which
    // cannot name every folder: then the fonts are loaded from memory
    // (loadDrawingFonts), and Qt is given a folder that always exists and
    // holds no font, its resources' root, so that it does not warn.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        const QString folder = fontFolderForQt();
        qputenv("QT_QPA_FONTDIR", folder.isEmpty() ? QByteArray(":/") : folder.toLocal8Bit());
    }
}

#else

QStringList commandLineArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

QStringList undecodableArguments(int argc, char** argv)
{
    QStringList bad;
    for (int i = 1; i < argc; ++i) {
        QStringDecoder decode(QStringDecoder::Utf8);
        const QByteArray raw(argv[i]);
        // cppcheck-suppress unreadVariable ; the decoding happens on conversion
        const QString decoded = decode(raw);
        if (decode.hasError())
            bad << shownBytes(raw);
    }
    return bad;
}

void useBinaryStandardStreams() { }

bool isConsole(std::FILE*)
{
    return false;
}

bool writeText(std::FILE* stream, const QString& text)
{
    return writeUtf8(stream, text);
}

namespace {

// Qt's own fallback for a missing XDG_RUNTIME_DIR is a folder in /tmp, with
// a warning on every start; make that folder ourselves, quietly, and only
// use it when it is ours alone.
void ensureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray dir
        = QDir::tempPath().toLocal8Bit() + "/runtime-vesk-zrt-" + QByteArray::number(getuid());
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat st { };
    if (::lstat(dir.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()
        && (st.st_mode & 077) == 0)
        qputenv("XDG_RUNTIME_DIR", dir);
}

} // namespace

void prepareOffscreenDrawing()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeDir();
}

#endif

} // namespace platform
