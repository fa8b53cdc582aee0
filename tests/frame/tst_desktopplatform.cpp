// The real message and input boxes: their title is the name of the program that
// shows them (the main program's, or the notes viewer's own).
#include "frame/DesktopPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class TestDesktopPlatform : public QObject {
    Q_OBJECT

    // Closes the next modal box once it shows, noting its title.
    static void closeNextBox(QString &title)
    {
        // The box blocks its caller in an event loop of its own, and that loop is what fires this
        // zero timer, so the lambda runs while the box is open. The title is captured by reference
        // and has to outlive the timer.
        QTimer::singleShot(0, [&title] {
            QWidget *box = QApplication::activeModalWidget();
            // With no modal box up yet, the helper queues itself again for another turn of the
            // event loop.
            if (!box)
                return closeNextBox(title);
            title = box->windowTitle();
            if (auto *input = qobject_cast<QInputDialog *>(box))
                input->reject();
            else if (auto *message = qobject_cast<QMessageBox *>(box))
                message->button(QMessageBox::Ok)->click();
        });
    }

private Q_SLOTS:
    void boxesCarryTheProgramsName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("main program") << QString() << QStringLiteral("Zorvik");
        QTest::newRow("viewer") << QStringLiteral("ZorvikHelp") << QStringLiteral("ZorvikHelp");
        QTest::newRow("renamed viewer") << QStringLiteral("Notes") << QStringLiteral("Notes");
    }
    void boxesCarryTheProgramsName()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        // An empty name in a row selects the default constructor.
        DesktopPlatform desktop = name.isEmpty() ? DesktopPlatform() : DesktopPlatform(name);
        Platform &platform = desktop;
        QString shown;
        // Queued before the call, because messageBox returns only once something has closed the
        // box.
        closeNextBox(shown);
        QCOMPARE(platform.messageBox(QStringLiteral("Wrong ID: abcd"), Platform::Icon::Critical, Platform::Buttons::Ok),
                 Platform::Answer::Ok);
        QCOMPARE(shown, title);
        // Emptied so that the title left by the message box cannot satisfy the second comparison.
        shown.clear();
        closeNextBox(shown);
        // A rejected prompt gives an empty string, not the default text it was offered.
        QCOMPARE(platform.inputBox(QStringLiteral("Prompt"), QStringLiteral("default")), QString());
        QCOMPARE(shown, title);
    }
};

QTEST_MAIN(TestDesktopPlatform)
#include "tst_desktopplatform.moc"
