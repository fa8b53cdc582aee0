/*
 * Tests how the desktop programs start: what they print and return without a usable display, and
 * which desktop entry, icon and Qt translations are set up. The first test runs the built programs
 * as child processes; the other two each create an application object inside the test.
 */
#include "frame/DesktopStart.h"

#include <QApplication>
#include <QIcon>
#include <QProcess>
#include <QtTest>

class TestDesktopStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutDisplayOneLineAndStatus1_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("display");
        QTest::newRow("Zorvik, no display set") << QStringLiteral(ZORVIK_EXE) << QStringLiteral("Zorvik") << QString();
        QTest::newRow("ZorvikHelp, no display set")
            << QStringLiteral(ZORVIK_HELP_EXE) << QStringLiteral("ZorvikHelp") << QString();
        QTest::newRow("Zorvik, a display that is not there")
            << QStringLiteral(ZORVIK_EXE) << QStringLiteral("Zorvik") << QStringLiteral(":97");
    }
    void withoutDisplayOneLineAndStatus1()
    {
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(QString, display);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The display or platform plugin of the machine running the tests could let the program
        // start after all, and logging rules could add lines to the error output counted below.
        for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES"})
            env.remove(QString::fromLatin1(variable));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, {});
        // A program that did open its window would keep running and fail here after 20 seconds.
        QVERIFY(process.waitForFinished(20000));
        // Checked first because the exit code means something only after a normal exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        const QList<QByteArray> lines = process.readAllStandardError().split('\n');
        QCOMPARE(lines.size(), 2); // one line and its line end
        QVERIFY2(lines[0].startsWith(name.toLatin1() + ": cannot open a window: no"), lines[0].constData());
        QVERIFY(lines[1].isEmpty());
    }

    void joinsTheDesktopEntry()
    {
        // Qt keeps references to argc and argv, so they are declared before the application and
        // outlive it.
        char name[] = "test_desktop_start";
        char *argv[] = {name, nullptr};
        int argc = 1;
        const std::unique_ptr<QApplication> app = frame::StartDesktopApplication("test", argc, argv);
        QVERIFY(app);
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("io.github.zorvik.Zorvik"));
        QVERIFY(!QApplication::windowIcon().pixmap(48, 48).isNull());
    }

    void qtTextsFollowTheLanguage()
    {
        char name[] = "test_desktop_start";
        char *argv[] = {name, nullptr};
        int argc = 1;
        QCoreApplication app(argc, argv);
        // The locale is given explicitly, so the result does not depend on the machine's language.
        QVERIFY(frame::InstallQtTranslations(app, QLocale(QLocale::Polish, QLocale::Poland)));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Anuluj"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Tak"));
    }
};

// Only one application object may exist at a time, so this main creates none and leaves that to
// the tests.
QTEST_APPLESS_MAIN(TestDesktopStart)
#include "tst_desktopstart.moc"
