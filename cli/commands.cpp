/*
 * Keeps the table of commands and makes from each entry the parser's options, the check of the
 * command line and the help texts. Entries come in through registerCommand() during static
 * initialisation; later the table is only read, through findCommand() and commands(). The usage
 * line, the error messages and the count check share the same helpers for names and marks, so they
 * agree on what a declaration means. Help texts are built as rows of label and text, which
 * appendTable() lays out with appendWrapped(). Pointers handed out lead into the table itself and
 * would dangle if another command were registered afterwards.
 */
#include "commands.h"

#include "resultfile/scramblekey.h"

#include <QDir>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace cli {
namespace {

constexpr qsizetype kLineWidth = 79;
constexpr qsizetype kIndent = 2;
constexpr char kGlobalUsage[] = "vesk-zrt-cli [--config FILE]";

std::vector<Command>& commandTable()
{
    // A local static is built on the first call. The commands register from other source files,
    // whose order of initialisation is not fixed, so a table at namespace scope could be used
    // before it was constructed.
    static std::vector<Command> table;
    return table;
}

/// Appends `text` wrapped at kLineWidth, every line indented by `indent`;
/// the first line starts after `firstLine` (which is padded to the indent).
void appendWrapped(QString& out, QString firstLine, const QString& text, qsizetype indent)
{
    QString line = std::move(firstLine);
    // The label needs at least one space before the text. With indent 7, the six letters of Usage:
    // fit (6 + 1 is not above 7), while a seven-letter label would get a line of its own. The
    // empty test prevents a blank line when there is no label, as with indent 0.
    if (line.size() + 1 > indent && !line.isEmpty()) {
        out += line + u'\n';
        line.clear();
    }
    line = line.leftJustified(indent);
    // Tells a line that holds only label or indent from one with text. A word too long for the
    // width then goes on such a line unbroken, instead of leaving an empty line before it.
    bool lineHasWord = false;
    // Skipping empty parts turns several spaces in a row into one.
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (lineHasWord && line.size() + 1 + word.size() > kLineWidth) {
            out += line + u'\n';
            line = QString(indent, u' ');
            lineHasWord = false;
        }
        if (lineHasWord)
            line += u' ';
        line += word;
        lineHasWord = true;
    }
    out += line + u'\n';
}

/// A two-column list: labels from column kIndent, texts from one column
/// after the longest label (up to a limit; longer labels get a line alone).
void appendTable(QString& out, const std::vector<std::pair<QString, QString>>& rows)
{
    // A longer label is left out of the width, so that a single one does not push the texts of all
    // the rows to the right.
    constexpr qsizetype kMaxLabel = 24;
    qsizetype labelWidth = 0;
    for (const auto& row : rows)
        if (row.first.size() <= kMaxLabel)
            labelWidth = std::max(labelWidth, row.first.size());
    // If the longest counted label is "-o, --output OUT.gif" with 20 characters, the texts start
    // after 2 + 20 + 2 = 24 columns.
    for (const auto& [label, text] : rows)
        appendWrapped(out, QString(kIndent, u' ') + label, text, kIndent + labelWidth + 2);
}

QString optionLabel(const Option& o)
{
    // Four spaces stand in for a missing short name, so the long names line up in one column.
    QString label
        = o.shortName ? QStringLiteral("-%1, ").arg(QLatin1String(o.shortName)) : QStringLiteral("    ");
    label += QStringLiteral("--") + QLatin1String(o.longName);
    if (o.valueName)
        label += u' ' + QLatin1String(o.valueName);
    return label;
}

QString optionText(const Option& o)
{
    QString text = QString::fromUtf8(o.help);
    if (o.defaultValue)
        text += QStringLiteral(" (default: %1)").arg(QString::fromUtf8(o.defaultValue));
    return text;
}

/// "-o", "--format": the option as its messages name it.
QString optionName(const Option& o)
{
    return o.shortName ? QStringLiteral("-%1").arg(QLatin1String(o.shortName))
                       : QStringLiteral("--") + QLatin1String(o.longName);
}

/// "csv or xlsx", "a, b or c".
QString choiceList(const std::vector<const char*>& choices)
{
    QString list;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0)
            list += i + 1 == choices.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        list += QString::fromUtf8(choices[i]);
    }
    return list;
}

/// "-o OUT.gif", "--delimiter CHAR", "--force": the option as the usage line shows it.
QString optionForm(const Option& o)
{
    QString form = optionName(o);
    if (o.valueName)
        form += u' ' + QLatin1String(o.valueName);
    return form;
}

/// "[X]" is optional, "X..." repeats, "[X...]" both: the usage line's marks
/// are what the parser enforces.
bool isOptional(const Argument& a)
{
    return a.name[0] == '[';
}

bool repeats(const Argument& a)
{
    const QLatin1String name(a.name);
    return name.endsWith(QLatin1String("...")) || name.endsWith(QLatin1String("...]"));
}

/// The argument's name without its marks: "[COMMAND]" -> "COMMAND".
QString bareName(const Argument& a)
{
    QString name = QLatin1String(a.name);
    // The brackets go first: "[X...]" ends in dots only once the closing bracket is gone.
    name.remove(u'[').remove(u']');
    if (name.endsWith(QLatin1String("...")))
        name.chop(3);
    return name;
}

/// What the command takes, for a wrong count: "one RESULT_FILE", "at least
/// one PATH", "at most one COMMAND"; several arguments as the usage line has them.
QString expectedArguments(const Command& command)
{
    if (command.arguments.empty())
        return QStringLiteral("no arguments");
    if (command.arguments.size() > 1) {
        QStringList names;
        for (const Argument& a : command.arguments)
            names << QLatin1String(a.name);
        return names.join(u' ');
    }
    const Argument& a = command.arguments.front();
    const QString count = isOptional(a) ? QStringLiteral("at most one")
        : repeats(a)                    ? QStringLiteral("at least one")
                                        : QStringLiteral("one");
    return count + u' ' + bareName(a);
}

QString capitalised(const char* phrase)
{
    QString text = QString::fromUtf8(phrase);
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

bool registerCommand(const Command& command)
{
    // Two entries of one name would make the second unreachable.
    if (findCommand(QLatin1String(command.name)))
        throw std::logic_error(std::string("vesk-zrt-cli: two commands named ") + command.name);
    // The entry is copied but its texts are only pointers, so they must live as long as the table;
    // string literals do.
    commandTable().push_back(command);
    return true;
}

std::vector<const Command*> commands()
{
    // Pointers are sorted, not the table, whose own order follows the unspecified order in which
    // the source files were initialised.
    std::vector<const Command*> list;
    for (const Command& c : commandTable())
        list.push_back(&c);
    std::sort(list.begin(), list.end(), [](const Command* a, const Command* b) {
        // The help command sorts last, the others by name. When exactly one of the two is help, a
        // comes first only if b is the help command.
        const bool aHelp = qstrcmp(a->name, "help") == 0, bHelp = qstrcmp(b->name, "help") == 0;
        return aHelp != bHelp ? bHelp : qstrcmp(a->name, b->name) < 0;
    });
    return list;
}

const Command* findCommand(const QString& name)
{
    for (const Command& c : commandTable())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

void addCommandOptions(QCommandLineParser& parser, const Command& command)
{
    // Default, required mark and choices are not passed to the parser. The last two are checked in
    // declaredUsageError(), and the default is wording that value() would otherwise return as if
    // the user had typed it.
    for (const Option& o : command.options) {
        QStringList names;
        if (o.shortName)
            names << QLatin1String(o.shortName);
        names << QLatin1String(o.longName);
        parser.addOption(o.valueName
                ? QCommandLineOption(names, QString::fromUtf8(o.help), QLatin1String(o.valueName))
                : QCommandLineOption(names, QString::fromUtf8(o.help)));
    }
    // A plain option, not addHelpOption(), so the parser does not act on it and the caller has to
    // ask for it. A command must not declare h or help itself.
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
}

QString usageLine(const Command& command)
{
    QString line = QLatin1String(kGlobalUsage) + u' ' + QLatin1String(command.name);
    for (const Argument& a : command.arguments)
        line += u' ' + QLatin1String(a.name);
    for (const Option& o : command.options) {
        const QString form = optionForm(o);
        line += u' ' + (o.required ? form : u'[' + form + u']');
    }
    return line;
}

std::optional<QString> declaredUsageError(const Command& command, const QCommandLineParser& parsed)
{
    // The range of allowed counts: "PATH..." gives at least 1 without an upper limit, "[COMMAND]"
    // gives 0 to 1, and no arguments give 0 to 0.
    qsizetype least = 0, most = 0;
    for (const Argument& a : command.arguments) {
        least += isOptional(a) ? 0 : 1;
        // The largest value stands for no limit. Once reached it is kept, since adding 1 for a
        // further argument would overflow.
        most = repeats(a) || most == std::numeric_limits<qsizetype>::max()
            ? std::numeric_limits<qsizetype>::max()
            : most + 1;
    }
    const qsizetype given = parsed.positionalArguments().size();
    if (given < least || given > most)
        return QStringLiteral("%1 takes %2").arg(QLatin1String(command.name), expectedArguments(command));
    for (const Option& o : command.options) {
        const QString name = QLatin1String(o.longName);
        // An empty value names no file: as good as none.
        if (o.required && (!parsed.isSet(name) || (o.valueName && parsed.value(name).isEmpty())))
            return QStringLiteral("%1 needs %2").arg(QLatin1String(command.name), optionForm(o));
        // For a repeated option value() gives the last one, which is also what the command will
        // read, so that is the one checked.
        const auto isChoice
            = [value = parsed.value(name)](const char* c) { return value == QString::fromUtf8(c); };
        if (!o.choices.empty() && parsed.isSet(name)
            && std::none_of(o.choices.begin(), o.choices.end(), isChoice))
            return QStringLiteral("%1 takes %2").arg(optionName(o), choiceList(o.choices));
    }
    return std::nullopt;
}

QString helpHint(const Command* command)
{
    if (!command)
        return QStringLiteral("Run 'vesk-zrt-cli --help' for the commands and options.");
    return QStringLiteral("Run 'vesk-zrt-cli %1 --help' for its options.").arg(QLatin1String(command->name));
}

QString toolHelp(const QString& exeDir)
{
    QString text = QStringLiteral("Usage: %1 COMMAND [ARGUMENTS]\n\n").arg(QLatin1String(kGlobalUsage));
    appendWrapped(text, QString(),
        QStringLiteral("The work of the vesk-zrt viewer without its window: the report and the task chart "
                       "of ZRT result files, one file or a whole folder at once."),
        0);

    text += QStringLiteral("\nCommands:\n");
    std::vector<std::pair<QString, QString>> rows;
    for (const Command* c : commands())
        rows.emplace_back(QLatin1String(c->name), QString::fromUtf8(c->summary));
    appendTable(text, rows);

    text += QStringLiteral("\nGlobal options (before COMMAND):\n");
    appendTable(text,
        {{QStringLiteral("--config FILE"),
             QLatin1String(resultfile::kConfigOptionHelp) + QStringLiteral(" (default: the files below)")},
            {QStringLiteral("-h, --help"),
                QStringLiteral("this text; after COMMAND, the command's own help")},
            {QStringLiteral("-v, --version"), QStringLiteral("the version")}});

    text += QStringLiteral("\nThe key:\n");
    appendWrapped(text, QString(),
        QStringLiteral(
            "Result files are read with ScrambleKey, nine letters a-z, from the [General] group of "
            "the first of these INI files that exists:"),
        kIndent);
    // Asked without a --config file, to list the places searched by default. The wording below
    // goes by position: first beside the program, second the user's folder, the rest system-wide.
    // A change of order in ConfigCandidates() needs one here too.
    const QStringList candidates = resultfile::ConfigCandidates(std::nullopt, exeDir);
    std::vector<std::pair<QString, QString>> places{
        {QStringLiteral("1."), QStringLiteral("the file given with --config (no other is tried)")}};
    if (!candidates.isEmpty())
        places.emplace_back(QStringLiteral("2."),
            QStringLiteral("vesk-zrt.ini beside the program: %1")
                .arg(QDir::toNativeSeparators(candidates[0])));
    if (candidates.size() > 1)
        places.emplace_back(QStringLiteral("3."),
            QStringLiteral("vesk-zrt/vesk-zrt.ini in the user's configuration folder: %1")
                .arg(QDir::toNativeSeparators(candidates[1])));
    // The --config file holds number 1, so candidate i is number i + 2: the third candidate, with
    // i = 2, is listed as 4.
    for (qsizetype i = 2; i < candidates.size(); ++i)
        places.emplace_back(QStringLiteral("%1.").arg(i + 2),
            QStringLiteral("vesk-zrt/vesk-zrt.ini in a system-wide configuration folder: %1")
                .arg(QDir::toNativeSeparators(candidates[i])));
    // Together with the indent that appendTable() adds, this sets the list four columns in, two
    // deeper than the paragraph above it.
    for (auto& p : places)
        p.first.prepend(QString(kIndent, u' '));
    appendTable(text, places);

    text += QStringLiteral("\nExit codes:\n");
    appendTable(text,
        {{QStringLiteral("0"), QStringLiteral("success")},
            {QStringLiteral("1"),
                QStringLiteral("the work failed: the reason is on standard error, and no output is left "
                               "half-written")},
            {QStringLiteral("2"),
                QStringLiteral("usage error: the command line is wrong; nothing was read or written")},
            {QStringLiteral("130, 143"),
                QStringLiteral("export was stopped by Ctrl-C (SIGINT) or SIGTERM, after removing its "
                               "temporary files")}});

    // Added as it stands, because appendWrapped() would swallow the leading spaces and could break
    // a command in two.
    text += QStringLiteral("\nExamples:\n"
                           "  vesk-zrt-cli --config ~/zrt.ini report Data/demo.cry\n"
                           "  vesk-zrt-cli export Data -d Results --mkdir -j 4\n\n");
    appendWrapped(text, QString(),
        QStringLiteral("Run 'vesk-zrt-cli COMMAND --help' (or 'vesk-zrt-cli help COMMAND') for a command's "
                       "options and outputs, 'man vesk-zrt-cli' for the manual."),
        0);
    return text;
}

QString commandHelp(const Command& command)
{
    QString text;
    // Seven is the length of the label plus a space, so wrapped usage lines continue under the
    // program's name.
    appendWrapped(text, QStringLiteral("Usage:"), usageLine(command), 7);
    text += u'\n';
    appendWrapped(text, QString(), capitalised(command.summary) + u'.', 0);

    if (!command.arguments.empty()) {
        text += QStringLiteral("\nArguments:\n");
        std::vector<std::pair<QString, QString>> rows;
        for (const Argument& a : command.arguments)
            rows.emplace_back(QLatin1String(a.name), QString::fromUtf8(a.help));
        appendTable(text, rows);
    }

    text += QStringLiteral("\nOptions:\n");
    std::vector<std::pair<QString, QString>> rows;
    for (const Option& o : command.options)
        rows.emplace_back(optionLabel(o), optionText(o));
    // Added by hand to match the option that addCommandOptions() gives every command, so this
    // section has a row even for a command without options.
    rows.emplace_back(QStringLiteral("-h, --help"), QStringLiteral("this text"));
    appendTable(text, rows);

    // Tests for an empty text by reading its first character, so an entry may leave writes out but
    // must not set it to null.
    if (*command.writes) {
        text += QStringLiteral("\nWrites:\n");
        appendWrapped(text, QString(), QString::fromUtf8(command.writes), kIndent);
    }
    text += QStringLiteral("\nGlobal options, the key and the exit codes: vesk-zrt-cli --help.\n");
    return text;
}

} // namespace cli
