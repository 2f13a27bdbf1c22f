// The command table's own rules: what an entry declares is what the parser
// lets through, in one wording, and a name is registered once.
#include "cli/commands.h"

#include <QTest>

#include <stdexcept>

namespace {

// Gives each entry something to run. The tests only parse and check arguments, so it is not called
// by them.
int runNothing(const cli::GlobalOptions&, const QCommandLineParser&)
{
    return cli::kExitOk;
}

// Registered once for the whole test run: the table is the process's own.
const bool registered = [] {
    // Messages name an option by its short form when it has one, so a missing value here is
    // reported as -o and not as --output.
    cli::registerCommand({.name = "one",
        .arguments = {{.name = "RESULT_FILE"}},
        .options = {{.shortName = "o", .longName = "output", .valueName = "OUT.gif", .required = true},
            {.longName = "force"}},
        .run = &runNothing});
    // The trailing dots let the argument repeat, with at least one required. The message drops
    // them and says PATH.
    cli::registerCommand({.name = "many",
        .arguments = {{.name = "PATH..."}},
        .options = {{.longName = "format", .valueName = "F", .choices = {"csv", "xlsx"}},
            {.shortName = "k", .longName = "kind", .valueName = "K", .choices = {"a", "b", "c"}}},
        .run = &runNothing});
    // Brackets make the argument optional. Without dots, one is also the limit.
    cli::registerCommand({.name = "maybe", .arguments = {{.name = "[COMMAND]"}}, .run = &runNothing});
    // A required option need not take a value: here it is the switch itself that must be present.
    cli::registerCommand(
        {.name = "none", .options = {{.longName = "switch", .required = true}}, .run = &runNothing});
    // A required argument followed by an optional repeating one accepts one argument or more.
    cli::registerCommand(
        {.name = "pair", .arguments = {{.name = "FROM"}, {.name = "[TO...]"}}, .run = &runNothing});
    // The value exists only so that registration can run as the initializer of a constant, before
    // main(). The tests verify it before they use the table.
    return true;
}();

} // namespace

// Both tests work on the entries registered above. declaredUsageError() takes each row through the
// steps of lookup, adding options, parsing and checking, while duplicateName() makes sure that a
// second entry with a known name changes nothing.
class TestCommandTable : public QObject {
    Q_OBJECT
private slots:
    void declaredUsageError_data();
    void declaredUsageError();
    void duplicateName();
};

void TestCommandTable::declaredUsageError_data()
{
    QTest::addColumn<QStringList>("args"); // the command's name first
    QTest::addColumn<QString>("message"); // empty: accepted
    // one argument
    QTest::newRow("one: as declared") << QStringList{"one", "a", "-o", "x"} << "";
    // The x belongs to -o and is not counted as an argument.
    QTest::newRow("one: none given") << QStringList{"one", "-o", "x"} << "one takes one RESULT_FILE";
    QTest::newRow("one: two given") << QStringList{"one", "a", "b", "-o", "x"} << "one takes one RESULT_FILE";
    QTest::newRow("one: no -o") << QStringList{"one", "a", "--force"} << "one needs -o OUT.gif";
    // For a required option an empty value is the same as no option at all.
    QTest::newRow("one: empty -o") << QStringList{"one", "a", "-o", ""} << "one needs -o OUT.gif";
    QTest::newRow("one: long form") << QStringList{"one", "a", "--output=x"} << "";
    // Both the argument and -o are missing, but a single message comes back, and the argument
    // count is checked first.
    QTest::newRow("one: the count before -o") << QStringList{"one"} << "one takes one RESULT_FILE";
    // a repeating argument
    QTest::newRow("many: one") << QStringList{"many", "a"} << "";
    QTest::newRow("many: three") << QStringList{"many", "a", "b", "c"} << "";
    QTest::newRow("many: none") << QStringList{"many"} << "many takes at least one PATH";
    // options with choices
    QTest::newRow("choice given") << QStringList{"many", "a", "--format", "xlsx", "-k", "c"} << "";
    // Choices limit a value that was given. They do not make the option required.
    QTest::newRow("choice not given") << QStringList{"many", "a"} << "";
    QTest::newRow("two choices") << QStringList{"many", "a", "--format", "ods"}
                                 << "--format takes csv or xlsx";
    QTest::newRow("case counts") << QStringList{"many", "a", "--format", "CSV"}
                                 << "--format takes csv or xlsx";
    // An option given with an empty value is still checked against its choices, unlike one that
    // was left out.
    QTest::newRow("empty value") << QStringList{"many", "a", "--format="} << "--format takes csv or xlsx";
    // The option was typed as --kind but is reported as -k. Three choices are joined as "a, b or
    // c", two as "csv or xlsx".
    QTest::newRow("three choices") << QStringList{"many", "a", "--kind", "d"} << "-k takes a, b or c";
    // an optional argument
    QTest::newRow("maybe: none") << QStringList{"maybe"} << "";
    QTest::newRow("maybe: one") << QStringList{"maybe", "a"} << "";
    QTest::newRow("maybe: two") << QStringList{"maybe", "a", "b"} << "maybe takes at most one COMMAND";
    // no argument, a required switch
    QTest::newRow("none: as declared") << QStringList{"none", "--switch"} << "";
    QTest::newRow("none: one given") << QStringList{"none", "a", "--switch"} << "none takes no arguments";
    QTest::newRow("none: no switch") << QStringList{"none"} << "none needs --switch";
    // several arguments
    QTest::newRow("pair: one") << QStringList{"pair", "a"} << "";
    QTest::newRow("pair: four") << QStringList{"pair", "a", "b", "c", "d"} << "";
    // With more than one declared argument the message repeats the declarations as written,
    // brackets and dots included.
    QTest::newRow("pair: none") << QStringList{"pair"} << "pair takes FROM [TO...]";
}

void TestCommandTable::declaredUsageError()
{
    QVERIFY(registered);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const cli::Command* command = cli::findCommand(args.front());
    QVERIFY(command);
    QCommandLineParser parser;
    // The options must be known to the parser before parse(), which fails on any it has not been
    // told about.
    cli::addCommandOptions(parser, *command);
    // parse() takes the first element as the program name, so the command's name is not counted
    // among its arguments.
    QVERIFY2(parser.parse(args), qPrintable(parser.errorText()));
    // No error becomes an empty string, which is what the accepted rows expect.
    QCOMPARE(cli::declaredUsageError(*command, parser).value_or(QString()), message);
}

void TestCommandTable::duplicateName()
{
    QVERIFY(registered);
    // It declares no arguments on purpose: had it replaced the first entry, the argument count
    // below would be 0 and not 1.
    const cli::Command again{.name = "many", .run = &runNothing};
    QVERIFY_THROWS_EXCEPTION(std::logic_error, cli::registerCommand(again));
    // The first entry stands.
    QCOMPARE(cli::findCommand(QStringLiteral("many"))->arguments.size(), size_t{1});
    // The five names registered at the top: one, many, maybe, none and pair. Registering another
    // there means raising this number.
    QCOMPARE(cli::commands().size(), size_t{5});
}

QTEST_GUILESS_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
