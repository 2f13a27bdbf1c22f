#include "app/startup.h"

#include <QApplication>
#include <QTest>

using namespace app;

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void russianTranslations();
};

void TestStartup::arguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("config"); // "-": none
    QTest::addColumn<QString>("file"); // "-": none
    QTest::addColumn<bool>("wrong");

    QTest::newRow("nothing") << QStringList{} << "-"
                             << "-" << false;
    QTest::newRow("a file") << QStringList{"Data/demo.cry"} << "-"
                            << "Data/demo.cry" << false;
    QTest::newRow("config and file") << QStringList{"--config", "k.ini", "a.cry"} << "k.ini"
                                     << "a.cry" << false;
    QTest::newRow("config with =") << QStringList{"--config=k.ini"} << "k.ini"
                                   << "-" << false;
    QTest::newRow("file before config") << QStringList{"a.cry", "--config", "k.ini"} << "k.ini"
                                        << "a.cry" << false;
    QTest::newRow("file after --") << QStringList{"--", "--odd.cry"} << "-"
                                   << "--odd.cry" << false;
    QTest::newRow("config without file name") << QStringList{"--config"} << "-"
                                              << "-" << true;
    QTest::newRow("config empty") << QStringList{"--config="} << ""
                                  << "-" << true;
    QTest::newRow("two files") << QStringList{"a.cry", "b.cry"} << "-"
                               << "a.cry" << true;
    QTest::newRow("unknown option") << QStringList{"--colour"} << "-"
                                    << "-" << true;
}

void TestStartup::arguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, config);
    QFETCH(QString, file);
    QFETCH(bool, wrong);

    const StartOptions options = ParseArguments(QStringList{"vesk-zrt"} + args);
    QCOMPARE(!options.error.isEmpty(), wrong);
    if (wrong)
        return;
    QCOMPARE(options.configFile.value_or("-"), config);
    QCOMPARE(options.resultFile.value_or("-"), file);
}

void TestStartup::russianTranslations()
{
    // The standard dialogs speak the window's language.
    QVERIFY(LoadQtTranslations(*qApp));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("&Открыть"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
