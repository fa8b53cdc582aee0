/*
 * Tests the file chooser window and the two calls that run it, ChooseFile and ChooseDocument, with
 * real mouse and key events. Tests of the window's state build frmFile directly, after setting
 * ChosenFile and ChooserPattern on the Module1 object they share with it. Tests of a whole run
 * queue a handler on the fake platform first; it gets the open window, acts as the user, and the
 * call's answer is compared afterwards. Settings are renewed before each test, but the files are
 * made once and found through the current directory, so a test that added or removed one would
 * change what later tests see.
 */
#include "common/Formats.h"
#include "common/TextFile.h"
#include "editor/frmFile.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestFrmFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // The window works on this very object: clearEmptiesTheName reads ChosenFile from it while the
    // chooser is still open.
    Module1 m_;
    FakePlatform platform_;

    // The cast is unchecked, so use it only in a handler queued for a call that opens the chooser.
    static frmFile &window(QWidget &w) { return static_cast<frmFile &>(w); }

    // Returns the texts in row order, so comparing the result checks the sorting as well as the
    // choice of files.
    static QStringList entries(const frmFile &w)
    {
        QStringList names;
        for (int i = 0; i < w.fleA->count(); ++i)
            names.append(w.fleA->item(i)->text());
        return names;
    }
    static QString selected(const frmFile &w)
    {
        // An empty result means that nothing is selected; the rows of opening_data rely on this.
        const QList<QListWidgetItem *> items = w.fleA->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text();
    }
    // An item view takes its mouse events in the viewport, so the click goes there, at the centre
    // of the entry. A real double click starts with a plain click, which is why that one is sent
    // in both cases.
    static void clickEntry(frmFile &w, const QString &name, bool twice = false)
    {
        const QList<QListWidgetItem *> found = w.fleA->findItems(name, Qt::MatchExactly);
        // A failed check leaves only this helper; the calling test goes on with its next line.
        QVERIFY(!found.isEmpty());
        const QPoint at = w.fleA->visualItemRect(found.first()).center();
        QTest::mouseClick(w.fleA->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(w.fleA->viewport(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Lets the tests use bare names such as b.html, as the chooser hands them back.
        QDir::setCurrent(dir_.path());
        // Each name is a case for the pattern *.html: C.HTML for letter case, .hidden.html for
        // hidden files, page.htm for a near miss, notes.txt and readme for names it leaves out.
        for (const char *name : {"b.html", "a.html", "C.HTML", "notes.txt", "readme", ".hidden.html", "page.htm"})
            textfile::replaceFile(QString::fromLatin1(name), "x");
        // The name matches the pattern, so only its being a directory can keep it out of the list.
        QVERIFY(QDir().mkdir(QStringLiteral("folder.html")));
    }

    void init()
    {
        m_ = Module1{};
        // A relative name, resolved in the shared directory. A log written there before
        // showAllAndBack runs would turn up among the entries that test expects.
        m_.LogPath = QStringLiteral("Zorvik.log");
        platform_ = FakePlatform{};
    }

    void listsMatchingFilesOnly()
    {
        m_.ChooserPattern = QStringLiteral("*.html");
        frmFile w(m_);
        // Letter case ignored in the pattern and in the order; no hidden file, no directory.
        const QStringList expected{QStringLiteral("a.html"), QStringLiteral("b.html"), QStringLiteral("C.HTML")};
        // The order matters here: by character code C (67) would come before a (97), and C.HTML
        // would be first instead of last.
        QCOMPARE(entries(w), expected);
        QCOMPARE(w.windowTitle(), formats::currentDirText());
    }

    void namesSortForPeople_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QStringList>("expected");
        const QString laka = QString::fromUtf8("\xc5\x82\xc4\x85ka.html"); // łąka
        const QString lato = QStringLiteral("lato.html");
        const QString lipa = QStringLiteral("Lipa.html");
        // Digits count as numbers: 2 comes before 10, while a comparison character by character
        // would put A-10 first because 1 is less than 2.
        const QStringList first{QStringLiteral("A-2.html"), QStringLiteral("A-10.html")};
        const QString last = QStringLiteral("zebra.html");
        // Polish has ł as a letter after l; English takes it for an l with a mark.
        QTest::newRow("Polish") << QLocale(QLocale::Polish, QLocale::Poland)
                                << first + QStringList{lato, lipa, laka, last};
        // With ł read as l, the third letter puts laka before lato (k before t), and Lipa follows
        // both because i comes after a.
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << first + QStringList{laka, lato, lipa, last};
    }
    void namesSortForPeople()
    {
        QFETCH(QLocale, locale);
        QFETCH(QStringList, expected);
        // A directory of its own keeps these names out of the listings that the other tests
        // compare.
        QTemporaryDir dir;
        for (const QString &name : expected) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The locale is passed in, so both rows give their own order whatever language the machine
        // is set to.
        QCOMPARE(ListMatchingFiles(dir.path(), QStringLiteral("*.html"), locale), expected);
    }

    // An empty selection column means that no entry may be selected.
    void opening_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("selection");
        QTest::newRow("bare name in the list") << QStringLiteral("b.html") << QStringLiteral("b.html");
        QTest::newRow("full path") << dir_.filePath(QStringLiteral("b.html")) << QString();
        QTest::newRow("name the pattern does not list") << QStringLiteral("notes.txt") << QString();
        // The pattern ignores letter case, but the search for the offered name does not: B.html
        // leaves b.html unselected.
        QTest::newRow("other letter case") << QStringLiteral("B.html") << QString();
        QTest::newRow("missing file") << QStringLiteral("new.html") << QString();
        // The blanks are kept on opening, so the name matches no entry; trimming comes only with
        // the answer on closing.
        QTest::newRow("with blanks") << QStringLiteral(" a.html ") << QString();
    }
    void opening()
    {
        QFETCH(QString, offered);
        QFETCH(QString, selection);
        m_.ChosenFile = offered;
        m_.ChooserPattern = QStringLiteral("*.html");
        frmFile w(m_);
        QCOMPARE(selected(w), selection);
        QCOMPARE(w.txtA->text(), offered);
    }

    void closingHandsBackTheTrimmedName_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("how"); // 0 close box, 1 Enter, 2 Escape
        QTest::addColumn<QString>("answer");
        QTest::newRow("close box right after opening")
            << QStringLiteral("  x y.html  ") << QString() << 0 << QStringLiteral("x y.html");
        QTest::newRow("close box with blanks only") << QStringLiteral("   ") << QString() << 0 << QString();
        QTest::newRow("enter in an empty box") << QString() << QString() << 1 << QString();
        // The typed text goes after the offered one. Only the outer blanks are cut from the
        // result, so the two between the names stay.
        QTest::newRow("enter after typing")
            << QStringLiteral("a.html") << QStringLiteral("  z.html ") << 1 << QStringLiteral("a.html  z.html");
        QTest::newRow("escape is no cancel")
            << QStringLiteral("a.html") << QStringLiteral("x") << 2 << QStringLiteral("a.htmlx");
    }
    void closingHandsBackTheTrimmedName()
    {
        QFETCH(QString, offered);
        QFETCH(QString, typed);
        QFETCH(int, how);
        QFETCH(QString, answer);
        bool closedByKey = false;
        // The handler runs inside the ChooseFile call below, so it must be queued before that
        // call.
        platform_.modalHandlers.enqueue([&](QWidget &w) {
            frmFile &f = window(w);
            f.txtA->setFocus();
            // Moves the caret to the end and drops any selection; otherwise the keys could replace
            // the offered name instead of adding to it.
            f.txtA->end(false);
            QTest::keyClicks(f.txtA, typed);
            if (how == 1)
                QTest::keyClick(f.txtA, Qt::Key_Return);
            else if (how == 2)
                QTest::keyClick(f.txtA, Qt::Key_Escape);
            // Taken before the handler returns, to tell a window closed by the key from one closed
            // afterwards. For the close box rows it must still be open here.
            closedByKey = !w.isVisible();
        });
        QCOMPARE(ChooseFile(m_, platform_, nullptr, offered, QStringLiteral("*.html")), answer);
        QCOMPARE(m_.ChosenFile, answer);
        QCOMPARE(closedByKey, how != 0);
        QCOMPARE(platform_.beeps, 0);
    }

    void enterInsertsNothing()
    {
        m_.ChosenFile = QStringLiteral("a");
        m_.ChooserPattern = QStringLiteral("*.html");
        frmFile w(m_);
        w.show();
        // The keypad's Enter is a key code of its own, apart from the Key_Return used in the
        // closing test.
        QTest::keyClick(w.txtA, Qt::Key_Enter);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.txtA->text(), QStringLiteral("a"));
    }

    void clickAndDoubleClick()
    {
        platform_.modalHandlers.enqueue([](QWidget &w) {
            frmFile &f = window(w);
            clickEntry(f, QStringLiteral("C.HTML"));
            QCOMPARE(f.txtA->text(), QStringLiteral("C.HTML"));
            QVERIFY(w.isVisible());
            // Puts a foreign name in the box, so that a.html in the answer can only come from the
            // click on the list.
            f.txtA->setText(QStringLiteral("typed.html"));
            clickEntry(f, QStringLiteral("a.html"), true);
            QVERIFY(!w.isVisible());
        });
        QCOMPARE(ChooseFile(m_, platform_, nullptr, QStringLiteral("b.html"), QStringLiteral("*.html")),
                 QStringLiteral("a.html"));
    }

    void clearEmptiesTheName()
    {
        platform_.modalHandlers.enqueue([this](QWidget &w) {
            QTest::mouseClick(window(w).cmdClear, Qt::LeftButton);
            QCOMPARE(window(w).txtA->text(), QString());
            // Clearing reaches the shared object at once, without waiting for the window to close.
            QCOMPARE(m_.ChosenFile, QString());
            QVERIFY(w.isVisible());
        });
        QCOMPARE(ChooseFile(m_, platform_, nullptr, QStringLiteral("b.html"), QStringLiteral("*.html")), QString());
    }

    void showAllAndBack()
    {
        m_.ChosenFile = QStringLiteral("b.html");
        m_.ChooserPattern = QStringLiteral("*.html");
        frmFile w(m_);
        // The button names what a click will bring: Show All while the pattern is in force, the
        // pattern itself while everything is listed.
        QCOMPARE(w.cmdAll->text(), QStringLiteral("Show All"));
        QTest::mouseClick(w.cmdAll, Qt::LeftButton);
        QCOMPARE(w.cmdAll->text(), QStringLiteral("*.html"));
        // The hidden file and the directory stay out here too; showing all lifts only the name
        // pattern.
        QCOMPARE(entries(w),
                 (QStringList{QStringLiteral("a.html"), QStringLiteral("b.html"), QStringLiteral("C.HTML"),
                              QStringLiteral("notes.txt"), QStringLiteral("page.htm"), QStringLiteral("readme")}));
        QCOMPARE(w.txtA->text(), QStringLiteral("b.html"));
        QTest::mouseClick(w.cmdAll, Qt::LeftButton);
        QCOMPARE(w.cmdAll->text(), QStringLiteral("Show All"));
        QCOMPARE(w.pattern(), QStringLiteral("*.html"));
        QCOMPARE(entries(w).size(), 3);
    }

    void focusOnTheListChangesNoName()
    {
        m_.ChosenFile = QStringLiteral("new.html");
        m_.ChooserPattern = QStringLiteral("*.html");
        frmFile w(m_);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // An item view without a current item makes its first one current when it gets the focus
        // from the keyboard. new.html is not listed, so that happens here, and the name must not
        // follow it.
        w.fleA->setFocus(Qt::TabFocusReason);
        QCOMPARE(w.txtA->text(), QStringLiteral("new.html"));
    }

    void layoutFollowsTheWindow()
    {
        m_.ChooserPattern = QStringLiteral("*.html");
        frmFile w(m_);
        w.resize(300, 400);
        w.show();
        QCOMPARE(w.cmdClear->x() + w.cmdClear->width(), 300);
        QCOMPARE(w.txtA->width(), w.cmdClear->x());
        // bottom() is y plus height minus 1, so a button touching the lower edge of a window 400
        // high gives 399.
        QCOMPARE(w.cmdAll->geometry().bottom(), 399);
        QCOMPARE(w.cmdAll->width(), 300);
        QCOMPARE(w.fleA->y() + w.fleA->height(), w.cmdAll->y());
        QCOMPARE(w.fleA->width(), 300);
    }

    void mainWindowUse()
    {
        QStringList calls;
        // Notes DocPath at the moment of the call, which proves that the new name is stored before
        // loading starts.
        auto load = [&] { calls.append(QStringLiteral("load ") + m_.DocPath); };
        m_.DocPath = QStringLiteral("b.html");
        ChooseDocument(
            m_, platform_, nullptr, [&] { return true; }, load);
        QVERIFY(platform_.modalWindows.isEmpty()); // Cancel: no chooser
        QCOMPARE(m_.DocPath, QStringLiteral("b.html"));
        QVERIFY(calls.isEmpty());

        platform_.modalHandlers.enqueue([this](QWidget &w) {
            QCOMPARE(m_.ChooserPattern, QStringLiteral("*.html"));
            QCOMPARE(window(w).txtA->text(), QStringLiteral("b.html"));
            clickEntry(window(w), QStringLiteral("a.html"));
        });
        ChooseDocument(
            m_, platform_, nullptr, [] { return false; }, load);
        QCOMPARE(m_.DocPath, QStringLiteral("a.html"));
        QCOMPARE(calls, QStringList{QStringLiteral("load a.html")});

        // No handler is queued this time, so the offered a.html comes back unchanged and the load
        // runs again. Its exception must end in a message and not leave ChooseDocument.
        ChooseDocument(
            m_, platform_, nullptr, [] { return false; },
            [] { throw textfile::FileFailure(21, QStringLiteral("Is a directory")); });
        QCOMPARE(platform_.lastText(), QStringLiteral("Is a directory (21)\r\nWhen loading file: \r\na.html"));
        QCOMPARE(platform_.messages.last().icon, Platform::Icon::Warning);
    }

    void nameBoxAndListAreAccessible()
    {
        frmFile w(m_);
        QVERIFY(!w.txtA->accessibleName().isEmpty());
        QVERIFY(!w.fleA->accessibleName().isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(TestFrmFile)
#include "tst_frmfile.moc"
