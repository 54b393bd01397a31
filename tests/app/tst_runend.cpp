// Ending the run on SIGTERM, SIGINT and SIGHUP: the real program in a process of its own, with the
// embedded engine attached to a catalogue, must end within seconds and leave the catalogue closed
// and whole. In process: the end gives way through modal forms without the exit question.
#include "app/Uprincipal.h"
#include "app/runend.h"
#include "tests/support/fakemessages.h"
#include "tests/support/testcatalogue.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

using namespace tal;

namespace {

/// Whether process `pid` holds `path` open.
bool holdsOpen(qint64 pid, const QString &path)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QStringList entries = fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : entries)
        if (QFile::symLinkTarget(fds.filePath(fd)) == path)
            return true;
    return false;
}

bool waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(50);
    }
    return true;
}

} // namespace

class TestRunEnd : public QObject {
    Q_OBJECT
private slots:
    void signalEndsTheProgram_data();
    void signalEndsTheProgram();
    void endGivesWayThroughModalForms();
};

void TestRunEnd::signalEndsTheProgram_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("catalogueFound");
    QTest::newRow("SIGTERM, attached") << int(SIGTERM) << true;
    QTest::newRow("SIGINT, attached") << int(SIGINT) << true;
    QTest::newRow("SIGHUP, attached") << int(SIGHUP) << true;
    // The catalogue is missing: the warning box holds the start-up in a modal loop.
    QTest::newRow("SIGTERM, warning box up") << int(SIGTERM) << false;
}

void TestRunEnd::signalEndsTheProgram()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, catalogueFound);

    test::TestCatalogue catalogue;
    catalogue.connection().execute(QStringLiteral("insert into pais (id, descricao) values (0, ?)"),
                                   {QStringLiteral("Portugal")});
    catalogue.connection().disconnect(); // the embedded engine opens a file for one process only
    QTemporaryDir work;
    if (catalogueFound) {
        catalogue.writeIni(work.path());
    } else {
        QFile ini(work.filePath(QStringLiteral("ini.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("CAMINHO_BD\r\n" + work.filePath(QStringLiteral("nenhum.fdb")).toLocal8Bit() + "\r\n");
    }

    QProcess program;
    program.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/talerium"), {});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    const qint64 pid = program.processId();

    if (catalogueFound) {
        QVERIFY2(waitUntil([&] { return holdsOpen(pid, catalogue.path()); }, 15000), "the catalogue was never opened");
    } else {
        // The engine's own handlers come with the first attempt; give the warning box time to show.
        QTest::qWait(1500);
        QCOMPARE(program.state(), QProcess::Running);
    }
    QTest::qWait(300);

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(::kill(pid_t(pid), signalNumber), 0);
    const bool ended = program.waitForFinished(5000);
    if (!ended) {
        ::kill(pid_t(pid), SIGKILL);
        program.waitForFinished(2000);
    }
    QVERIFY2(ended, "the program did not end within 5 s");
    qInfo("ended %lld ms after the signal", timer.elapsed());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    // Detached: this process attaches (the engine would refuse a file still held) and reads what
    // was written before.
    QCOMPARE(catalogue.connection()
                 .scalar(QStringLiteral("select descricao from pais where descricao = ?"), {QStringLiteral("Portugal")})
                 .toString(),
             QStringLiteral("Portugal"));
}

void TestRunEnd::endGivesWayThroughModalForms()
{
    test::ScopedFakeMessages fake;
    test::TestCatalogue catalogue;
    QTemporaryDir work;
    catalogue.writeIni(work.path());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());

    bool formClosed = false;
    {
        TFprincipal Fprincipal;
        Fprincipal.setAreaOpener(TFprincipal::Contactos, [&] {
            QDialog form(&Fprincipal);
            QTimer::singleShot(0, &Fprincipal, [&] { Fprincipal.endRun(); });
            form.exec();
            formClosed = true;
        });
        Fprincipal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Fprincipal));
        Fprincipal.Barra_menusItemClick(TFprincipal::Contactos);
        QVERIFY(formClosed);
        QVERIFY(Fprincipal.ending());
        QVERIFY(!Fprincipal.isVisible());
        QVERIFY2(fake->requests.isEmpty(), qPrintable(fake->texts().join(QLatin1Char('|'))));
    }
    QDir::setCurrent(previous);
}

QTEST_MAIN(TestRunEnd)
#include "tst_runend.moc"
