/*
 * Drives the main editor window with clicks and keys and checks what the user would see, the bytes
 * written to disk, and the messages, prompts and program starts noted by a fake platform. A test
 * usually writes a page, starts the window on it, queues the answers for the boxes that will open,
 * acts and compares. An answer has to be queued before the action that asks for it, because the
 * box is answered within that action. A page is decoded on loading, shown in portions of up to 100
 * lines in one of two text boxes, with CST as the index of the one in use, and encoded again on
 * saving. The settings file outlives a window, so a second start within a test shows what is
 * remembered.
 */
#include "MainWindowFixture.h"

#include "frame/Settings.h"

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QToolButton>

namespace {
// What a run with the untouched starting font leaves in the settings file, 4 + 11 + 14 = 29 bytes.
// It is spelled out and does not pass through EncodeFontSettings, so a changed layout shows up in
// the tests that compare with it.
const QByteArray kCourierRecord =
    QByteArray::fromHex("0000 0b00") + "Courier New" + QByteArray::fromHex("c0d4010000000000 0000 0000 ee00");
// Local time, since no zone is given; the file label must show it as 1/3/05 8:15:07 PM.
const QDateTime kStamp(QDate(2005, 1, 3), QTime(20, 15, 7));

// Builds the settings bytes a test expects or plants. The size is in ten-thousandths of a point,
// so 10 points are passed as 100000.
QByteArray record(const QByteArray &name, qint64 size, bool bold, bool italic, qint16 charset,
                  const QByteArray &reserved = QByteArray())
{
    frame::FontSettings r;
    r.Reserved = reserved;
    r.FontName = name;
    r.FontSize = size;
    r.FontBold = bold;
    r.FontItalic = italic;
    r.FontCharset = charset;
    return frame::EncodeFontSettings(r);
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    MainWindowFixture f;

    // Call it after the page is written, since a later write renews the time, and before the
    // start, since the label takes the time on loading.
    void setStamp(const QString &path)
    {
        QFile file(path);
        // ReadWrite keeps the content, where WriteOnly alone would empty the file. The file must
        // be open for its time to be set.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(kStamp, QFileDevice::FileModificationTime));
    }

private Q_SLOTS:
    // Qt Test calls this and cleanup around each data row as well, so rows do not see each other's
    // files or messages.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // ------------------------------------------------------------ start-up

    void startUpShowsTitleDirectoryAndFont()
    {
        // No such page is written, so the window starts empty and only the start-up state itself
        // is looked at.
        f.startOn(S("none.html"));
        QCOMPARE(f.w->windowTitle(), S("Zorvik " ZORVIK_VERSION));
        QCOMPARE(f.w->lblDir->text(), f.dataDir);
        QCOMPARE(f.w->imgFont->toolTip(), S("Font: Courier New  12"));
        QCOMPARE(f.w->CST, 0);
        QVERIFY(f.w->txtA[0]->isVisible());
        QVERIFY(!f.w->txtA[1]->isVisible());
        // QIcon has no comparison operator; equal cache keys show that both hold the same picture.
        QCOMPARE(f.w->imgWw->icon().cacheKey(), f.w->imgWwPic[0].cacheKey());
        QVERIFY(f.showsSaved());
    }

    void picturesCarryTheirNames()
    {
        f.startOn(S("none.html"));
        const QList<QPair<QToolButton *, QString>> pictures = {
            {f.w->imgA, S("Save")},
            {f.w->imgFile, S("File")},
            {f.w->imgFind, S("Find")},
            {f.w->imgWw, S("Word wrap")},
            {f.w->imgFontDown, S("Decrease font size")},
            {f.w->imgFont, S("Set Font")},
            {f.w->imgFontUp, S("Increase font size")},
            {f.w->imgHelp, S("Help")},
        };
        for (const auto &[button, name] : pictures) {
            QCOMPARE(button->accessibleName(), name);
            // The name is printed on failure, because the loop alone would not tell which button
            // is meant.
            QVERIFY2(!button->icon().isNull(), qPrintable(name));
            QVERIFY2(!button->icon().pixmap(64, 64).isNull(), qPrintable(name)); // the drawing renders
        }
        QCOMPARE(f.w->imgInfo->toolTip(), S("Help"));
        QCOMPARE(f.w->imgFile->toolTip(), QString());
        QCOMPARE(f.w->lblA->toolTip(), S("Number of loaded lines"));
        QCOMPARE(f.w->lblA->accessibleName(), S("Number of loaded lines"));
        QVERIFY(f.w->imgFile->width() > f.w->imgA->width());
    }

    void pageFailingToLoadAtStartIsReported()
    {
        // A directory in the page's place makes the load fail with a message. A page that is
        // merely missing would give an empty editor without one.
        QVERIFY(QDir().mkdir(f.dataFile(S("folder.html"))));
        f.startOn(S("folder.html"));
        QCOMPARE(f.platform->messages.size(), 1);
        QVERIFY(f.platform->lastText().endsWith(S("\r\nWhen loading file: \r\nfolder.html")));
        QCOMPARE(f.w->lstA->count(), 0);
        QCOMPARE(f.w->lblFile->text(), S("folder.html"));
    }

    void folderThatCannotBeEnteredLoadsNoPageOfTheStartDirectory()
    {
        // The start directory holds a page of the same name as the one asked for.
        f.writeFile(f.dataFile(S("day.html")), "another page\r\n");
        // From here the bare name day.html leads to a real page, so a start that dropped the
        // folder it cannot enter would load that one.
        QDir::setCurrent(f.dataDir);
        f.startWith(f.dataFile(S("Nowhere")) + QDir::separator() + S("day.html"));
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(f.platform->messages[0].icon, Platform::Icon::Warning);
        // With DocPath emptied there is no page for a later save to overwrite; the typing and the
        // click on Save below put that to the test.
        QCOMPARE(f.m->DocPath, QString());
        QCOMPARE(f.w->lblFile->text(), QString());
        QCOMPARE(f.w->lstA->count(), 0);
        QCOMPARE(f.boxText(), QString());
        QTest::keyClicks(f.box(), S("typed"));
        QTest::mouseClick(f.w->imgA, Qt::LeftButton);
        QCOMPARE(textfile::readAll(f.dataFile(S("day.html"))), QByteArray("another page\r\n"));
    }

    // ------------------------------------------------------------ the document

    void portions_data()
    {
        // The lastPortionLines column counts the line ends in the text of the last portion.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("lastPortionLines");
        // Splits into 100, 100 and 50 lines, so the third entry holds 50.
        QTest::newRow("250 lines") << MainWindowFixture::numberedLines(250) << QStringList{S("1"), S("2"), S("3")}
                                   << S("250") << 50;
        // An exact multiple of 100 must not leave an empty third portion behind.
        QTest::newRow("200 lines") << MainWindowFixture::numberedLines(200) << QStringList{S("1"), S("2")} << S("200")
                                   << 100;
        // The missing line end is added on loading, so the text counts as one full line.
        QTest::newRow("one line without line end") << QByteArray("only") << QStringList{S("1")} << S("1") << 1;
        // A lone LF ends no line. The whole file is one line, and the box text has a single line
        // end, the one added after c.
        QTest::newRow("LF only") << QByteArray("a\nb\nc") << QStringList{S("1")} << S("1") << 1;
    }
    void portions()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, entries);
        QFETCH(QString, count);
        QFETCH(int, lastPortionLines);
        f.writeFile(f.dataFile(S("czat.html")), bytes);
        // Has to come before the start, because the label checked below is filled when the page is
        // loaded.
        setStamp(f.dataFile(S("czat.html")));
        f.startOn(S("czat.html"));
        QCOMPARE(f.portionEntries(), entries);
        QCOMPARE(f.w->lblA->text(), count);
        // Name, size and time are set apart by two blanks. The size is that of the file in bytes,
        // with the thousands marked: the 250 lines take 2392 bytes and are shown as 2,392.
        QCOMPARE(f.w->lblFile->text(), S("czat.html  ") +
                                           QLocale(QLocale::English, QLocale::UnitedStates).toString(bytes.size()) +
                                           S("  1/3/05 8:15:07 PM"));
        QCOMPARE(f.w->lstA->currentRow(), 0);
        // For a page with one portion this clicks the entry already shown, which must not count as
        // an edit either.
        f.clickPortion(int(entries.size()) - 1);
        QCOMPARE(int(f.boxText().count(QLatin1Char('\n'))), lastPortionLines);
        QVERIFY(f.showsSaved());
    }

    void portionsHoldTheirLines()
    {
        f.writeFile(f.dataFile(S("czat.html")), MainWindowFixture::numberedLines(250));
        f.startOn(S("czat.html"));
        QVERIFY(f.boxText().startsWith(S("line 1\nline 2\n")));
        QVERIFY(f.boxText().endsWith(S("\nline 100\n")));
        f.clickPortion(2);
        QVERIFY(f.boxText().startsWith(S("line 201\n")));
        QVERIFY(f.boxText().endsWith(S("\nline 250\n")));
        QVERIFY(f.showsSaved()); // showing a portion is no edit
    }

    void lfOnlyFileSavesWithOneLineEnd()
    {
        f.writeFile(f.dataFile(S("czat.html")), "a\nb\nc");
        f.startOn(S("czat.html"));
        QTest::mouseClick(f.w->imgA, Qt::LeftButton);
        // The LFs stay as characters inside the one line; only the line end added on loading is
        // written, as CR LF.
        QCOMPARE(textfile::readAll(f.dataFile(S("czat.html"))), QByteArray("a\nb\nc\r\n"));
    }

    void loadThenSave_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("saved");
        // The references are turned into letters for the box and back into the same references on
        // saving.
        QTest::newRow("Polish letters") << QByteArray("Za&#380;&#243;&#322;&#263;\r\n") << S("Zażółć\n")
                                        << QByteArray("Za&#380;&#243;&#322;&#263;\r\n");
        // Here the page does not come back as it was: the character is shown as ±, but saving
        // turns it into reference 261.
        QTest::newRow("byte 177 saved as the small a with ogonek")
            << QByteArray("&#177;\r\n") << S("±\n") << QByteArray("&#261;\r\n");
        // The raw byte and the reference both end up as the raw byte. The expected literal is
        // split before b, because b is a hex digit and would otherwise be read as part of the \xa0
        // escape.
        QTest::newRow("no-break space stays") << QByteArray("a\xa0&#160;b\r\n") << S("a\u00a0\u00a0b\n")
                                              << QByteArray("a\xa0\xa0"
                                                            "b\r\n");
        // The explicit length 5 is needed because the expected bytes contain a zero, at which a
        // plain C string would end.
        QTest::newRow("reference 0 hides nothing")
            << QByteArray("a&#0;b\r\n") << S("a\u2400b\n") << QByteArray("a\0b\r\n", 5);
        // Unlike a lone LF, a lone CR does end a line, and saving writes it as CR LF.
        QTest::newRow("lone CR ends a line") << QByteArray("a\rb") << S("a\nb\n") << QByteArray("a\r\nb\r\n");
    }
    void loadThenSave()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, shown);
        QFETCH(QByteArray, saved);
        f.writeFile(f.dataFile(S("czat.html")), page);
        f.startOn(S("czat.html"));
        QCOMPARE(f.boxText(), shown);
        QTest::mouseClick(f.w->imgA, Qt::LeftButton);
        QCOMPARE(textfile::readAll(f.dataFile(S("czat.html"))), saved);
    }

    void editInFirstPortionSavedWhileSecondShown()
    {
        const QByteArray original = MainWindowFixture::numberedLines(250);
        f.writeFile(f.dataFile(S("czat.html")), original);
        f.startOn(S("czat.html"));
        f.placeCaret(0);
        QTest::keyClicks(f.box(), S("X"));
        QVERIFY(f.showsChanged());
        // Leaving a portion must store its edited text; the way back to entry 0 proves that it
        // did.
        f.clickPortion(1);
        QVERIFY(f.boxText().startsWith(S("line 101\n")));
        // The mark belongs to the whole page and not to the portion shown, so it stays on although
        // this portion is untouched.
        QVERIFY(f.showsChanged());
        f.clickPortion(0);
        QVERIFY(f.boxText().startsWith(S("Xline 1\n")));
        f.clickPortion(1);
        // Saves while the second portion is shown, so the edit has to come from the stored first
        // one, and all 250 lines must be put together again.
        QTest::mouseClick(f.w->imgA, Qt::LeftButton);
        QCOMPARE(textfile::readAll(f.dataFile(S("czat.html"))), "X" + original);
        QVERIFY(f.showsSaved());
        QVERIFY(f.w->imgA->isVisible());
        // Saving keeps the user's place: the second portion is still the one shown.
        QVERIFY(f.boxText().startsWith(S("line 101\n")));
        QCOMPARE(f.w->lblA->text(), S("250"));
    }

    void missingFileGivesEmptyEditorThatCannotSave()
    {
        f.startOn(S("czat.html"));
        QCOMPARE(f.w->lblFile->text(), S("czat.html"));
        QCOMPARE(f.w->lstA->count(), 0);
        QCOMPARE(f.w->lblA->text(), QString());
        QTest::keyClicks(f.box(), S("typed"));
        QVERIFY(f.showsChanged());
        // Typing counts as a change, yet with no portion loaded Save creates no file and shows no
        // message.
        QTest::mouseClick(f.w->imgA, Qt::LeftButton);
        QVERIFY(!QFile::exists(f.dataFile(S("czat.html"))));
        QVERIFY(f.platform->messages.isEmpty());
    }

    void emptyFileShowsEmptyEditor()
    {
        f.writeFile(f.dataFile(S("czat.html")), "");
        f.writeFile(f.dataFile(S("other.html")), "old text\r\n");
        // Starts on a page with text, so that old text left in the box by loading an empty file
        // would be noticed.
        f.startOn(S("other.html"));
        f.m->DocPath = S("czat.html");
        // FileLoad takes the page's name from DocPath, which therefore has to be set first.
        f.w->FileLoad();
        QCOMPARE(f.boxText(), QString());
        QCOMPARE(f.w->lstA->count(), 0);
        QVERIFY(f.w->lblFile->text().startsWith(S("czat.html  0  ")));
        QVERIFY(f.showsSaved());
    }

    void failedSaveIsReportedAndKeepsChanges()
    {
        const QString page = f.dataFile(S("czat.html"));
        f.writeFile(page, "text\r\n");
        f.startOn(S("czat.html"));
        QTest::keyClicks(f.box(), S("more "));
        // Without write permission the save fails. This needs an ordinary account, since root may
        // write such a file all the same.
        QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        QTest::mouseClick(f.w->imgA, Qt::LeftButton);
        // Given back before the first check, because a failed check leaves the test at once; the
        // second save needs it too.
        QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(f.platform->messages[0].icon, Platform::Icon::Warning);
        QVERIFY(f.platform->lastText().endsWith(S("\r\nWhen writing file: \r\nczat.html")));
        // The failed save must not have cut or emptied the page on disk.
        QCOMPARE(textfile::readAll(page), QByteArray("text\r\n"));
        QVERIFY(f.showsChanged());
        QVERIFY(f.w->imgA->isVisible());
        // The failure goes to the log as well, where its entry is marked with =!! in front.
        QVERIFY(textfile::readAll(f.dataFile(S("Zorvik.log"))).contains("=!! "));
        // The user can try again.
        QTest::mouseClick(f.w->imgA, Qt::LeftButton);
        // The text typed before the failure was kept, so a second click on Save is enough.
        QCOMPARE(textfile::readAll(page), QByteArray("more text\r\n"));
        QVERIFY(f.showsSaved());
    }

    // ------------------------------------------------------------ closing

    void closingAsksAboutChanges_data()
    {
        // The answer travels as an int, a type the test table knows without any registration.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("Yes") << int(Platform::Answer::Yes) << true << QByteArray("edited text\r\n");
        QTest::newRow("No") << int(Platform::Answer::No) << true << QByteArray("text\r\n");
        QTest::newRow("Cancel") << int(Platform::Answer::Cancel) << false << QByteArray("text\r\n");
    }
    void closingAsksAboutChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QByteArray, page);
        f.writeFile(f.dataFile(S("czat.html")), "text\r\n");
        f.startOn(S("czat.html"));
        QTest::keyClicks(f.box(), S("edited "));
        // Closing asks within the close call, so the answer has to be waiting already.
        f.platform->answers.enqueue(Platform::Answer(answer));
        f.w->close();
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(f.platform->messages[0].text, S("Save changes?"));
        QCOMPARE(f.platform->messages[0].icon, Platform::Icon::Question);
        QCOMPARE(f.platform->messages[0].buttons, Platform::Buttons::YesNoCancel);
        QCOMPARE(f.w->isVisible(), !closed);
        QCOMPARE(textfile::readAll(f.dataFile(S("czat.html"))), page);
        // The settings are written only when the window really closes; after Cancel there is no
        // settings file yet.
        QCOMPARE(QFile::exists(f.iniPath()), closed);
        if (closed)
            QCOMPARE(textfile::readAll(f.iniPath()), kCourierRecord);
        else
            QVERIFY(f.showsChanged());
    }

    void closingWhenTheSaveFailsKeepsTheWindowAndTheText()
    {
        const QString page = f.dataFile(S("czat.html"));
        f.writeFile(page, "text\r\n");
        f.startOn(S("czat.html"));
        QTest::keyClicks(f.box(), S("edited "));
        QVERIFY(QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        // Yes leads to a save that fails, and that must stop the closing; otherwise the edit would
        // be lost.
        f.platform->answers.enqueue(Platform::Answer::Yes);
        f.w->close();
        QFile::setPermissions(page, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The first message is the question, the second the report of the failed write.
        QCOMPARE(f.platform->messages.size(), 2);
        QVERIFY(f.platform->lastText().endsWith(S("\r\nWhen writing file: \r\nczat.html")));
        QVERIFY(f.w->isVisible());
        // Closing was called off before the settings were written.
        QVERIFY(!QFile::exists(f.iniPath()));
        QVERIFY(f.showsChanged());
        QCOMPARE(f.boxText(), S("edited text\n"));
        // Answering No then drops the changes and closes.
        f.platform->answers.enqueue(Platform::Answer::No);
        // A second close asks anew, so it needs an answer of its own.
        f.w->close();
        QVERIFY(!f.w->isVisible());
        QCOMPARE(textfile::readAll(page), QByteArray("text\r\n"));
    }

    void closingUnchangedAsksNothing()
    {
        f.writeFile(f.dataFile(S("czat.html")), "text\r\n");
        f.startOn(S("czat.html"));
        // Clicking the portion already shown puts its text in place again, which must not count as
        // a change and bring up the question.
        f.clickPortion(0);
        // The menu's Exit takes the same way out as the close box, including the check for
        // changes.
        f.w->mnuFileExit->trigger();
        QVERIFY(!f.w->isVisible());
        QVERIFY(f.platform->messages.isEmpty());
    }

    // ------------------------------------------------------------ settings

    void firstRunWritesTheDesignFont()
    {
        f.startOn(S("none.html"));
        QCOMPARE(f.box()->font().family(), S("Courier New"));
        QCOMPARE(f.box()->font().pointSizeF(), 12.0);
        // No settings file exists at this point, so closing writes the font the window was
        // designed with.
        f.w->close();
        QCOMPARE(textfile::readAll(f.iniPath()), kCourierRecord);
    }

    void fontIsRememberedToTheNextRun()
    {
        f.startOn(S("none.html"));
        QFont arial(S("Arial"));
        arial.setPointSizeF(10);
        arial.setBold(true);
        // Set on the box directly: closing must read the font from the box in use and not from a
        // copy kept since the start.
        f.box()->setFont(arial);
        f.w->close();
        // 10 points become 100000. The charset stays 238, as a change of the box's font does not
        // touch it.
        QCOMPARE(textfile::readAll(f.iniPath()), record("Arial", 100000, true, false, 238));

        // A new window over the same settings file, which plays the part of the program's next
        // run.
        f.startOn(S("none.html"));
        QCOMPARE(f.box()->font().family(), S("Arial"));
        QCOMPARE(f.box()->font().pointSizeF(), 10.0);
        QVERIFY(f.box()->font().bold());
        QVERIFY(!f.box()->font().italic());
        QCOMPARE(f.w->fontCharset(0), 238);
        QCOMPARE(f.w->imgFont->toolTip(), S("Font: Arial  10"));
    }

    void shorterFaceNameLeavesStaleBytes()
    {
        f.writeFile(f.iniPath(), kCourierRecord);
        f.startOn(S("none.html"));
        QFont arial = f.box()->font();
        arial.setFamily(S("Arial"));
        f.box()->setFont(arial);
        f.w->close();
        const QByteArray bytes = textfile::readAll(f.iniPath());
        // The new record is written over the old one without shortening the file. Arial has 5
        // letters and Courier New 11, so the last 6 of the 29 old bytes remain after the 23 new
        // ones.
        QCOMPARE(bytes, record("Arial", 120000, false, false, 238) + kCourierRecord.right(6));
        // The next start reads the record by its own lengths and is not disturbed by the bytes
        // after it.
        f.startOn(S("none.html"));
        QCOMPARE(f.box()->font().family(), S("Arial"));
    }

    void fontOfTheNonWrappingBoxIsSavedAndComesBackToTheFirst()
    {
        f.startOn(S("none.html"));
        // Switches to the second box, whose font is then the one that has to be saved.
        QTest::mouseClick(f.w->imgWw, Qt::LeftButton);
        QCOMPARE(f.w->CST, 1);
        QFont font = f.box()->font();
        font.setItalic(true);
        f.box()->setFont(font);
        f.w->close();
        QCOMPARE(textfile::readAll(f.iniPath()), record("Courier New", 120000, false, true, 238));
        f.startOn(S("none.html"));
        // The box in use is not remembered, only its font: the next run starts with box 0 again.
        QCOMPARE(f.w->CST, 0);
        QVERIFY(f.w->txtA[0]->font().italic());
    }

    void settingsLeftAloneOrRepaired_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // True where closing replaces the file by a fresh record, false where the file must stay
        // as it is, byte for byte.
        QTest::addColumn<bool>("rewritten");
        // The record is complete, but its reserved part is filled. Such a file is neither applied
        // nor overwritten.
        QTest::newRow("reserved set") << record("Arial", 100000, true, true, 0, "xy") << false;
        // Announces 9 reserved bytes where only 3 follow. The reserved part is still in use, so
        // the file is left alone.
        QTest::newRow("reserved length past the end") << QByteArray::fromHex("0900") + "abc" << false;
        // The reserved part is empty here and only the name's length does not fit, which makes the
        // file one to be replaced.
        QTest::newRow("face name past the end") << QByteArray::fromHex("0000 2000") + "Arial" << true;
        QTest::newRow("one byte short") << record("Arial", 100000, true, true, 0).chopped(1) << true;
        QTest::newRow("empty") << QByteArray() << true;
    }
    void settingsLeftAloneOrRepaired()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, rewritten);
        f.writeFile(f.iniPath(), bytes);
        f.startOn(S("none.html"));
        // Never applied, not even in part.
        QCOMPARE(f.box()->font().family(), S("Courier New"));
        // In some rows the name or size could be read before the fault is met. A font applied
        // piece by piece would show up in these checks.
        QCOMPARE(f.box()->font().pointSizeF(), 12.0);
        QVERIFY(!f.box()->font().bold());
        QVERIFY(!f.box()->font().italic());
        QCOMPARE(f.w->fontCharset(0), 238);
        f.w->close();
        QVERIFY(!f.w->isVisible());
        const QByteArray after = textfile::readAll(f.iniPath());
        // 29 is the length of kCourierRecord; whatever an old file might hold beyond it is not
        // compared.
        if (rewritten)
            QCOMPARE(after.left(29), kCourierRecord);
        else
            QCOMPARE(after, bytes);
    }

    // ------------------------------------------------------------ Polish keys

    void polishKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("typed");
        const int alt = int(Qt::AltModifier);
        const int altShift = int(Qt::AltModifier | Qt::ShiftModifier);
        QTest::newRow("Alt+A") << int(Qt::Key_A) << alt << S("ą");
        QTest::newRow("Alt+Shift+A") << int(Qt::Key_A) << altShift << S("Ą");
        QTest::newRow("Alt+C") << int(Qt::Key_C) << alt << S("ć");
        QTest::newRow("Alt+E") << int(Qt::Key_E) << alt << S("ę");
        QTest::newRow("Alt+Shift+L") << int(Qt::Key_L) << altShift << S("Ł");
        QTest::newRow("Alt+N") << int(Qt::Key_N) << alt << S("ń");
        QTest::newRow("Alt+Shift+O") << int(Qt::Key_O) << altShift << S("Ó");
        QTest::newRow("Alt+S") << int(Qt::Key_S) << alt << S("ś");
        // Z already gives ż, so ź is on the Y key.
        QTest::newRow("Alt+Y") << int(Qt::Key_Y) << alt << S("ź");
        QTest::newRow("Alt+Shift+Y") << int(Qt::Key_Y) << altShift << S("Ź");
        QTest::newRow("Alt+Shift+Z") << int(Qt::Key_Z) << altShift << S("Ż");
        // An empty typed column means that the key must leave both the text and the selection
        // alone.
        QTest::newRow("Alt+X is not mapped") << int(Qt::Key_X) << alt << QString();
        QTest::newRow("Ctrl+Alt+A passes") << int(Qt::Key_A) << int(Qt::ControlModifier | Qt::AltModifier) << QString();
    }
    void polishKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, typed);
        f.writeFile(f.dataFile(S("czat.html")), "abcd\r\n");
        f.startOn(S("czat.html"));
        // A shortcut on the same keys must not get them first.
        auto *shortcut = new QAction(f.w.get());
        // Qt offers a key to the focused widget before it lets a shortcut have it. The box has to
        // claim its mapped keys at that point, or this action would fire instead.
        shortcut->setShortcut(QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))));
        f.w->addAction(shortcut);
        QSignalSpy fired(shortcut, &QAction::triggered);
        f.w->activateWindow();
        // Shortcuts work only in the active window, so without this wait the check that none fired
        // would prove nothing.
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        f.box()->setFocus();
        f.placeCaret(1, 3); // "bc" selected
        // Sent to the window and not to the box, so the key takes the way past the shortcuts as it
        // does from a keyboard.
        QTest::keyClick(f.w->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (typed.isEmpty()) {
            QCOMPARE(f.boxText(), S("abcd\n"));
            QVERIFY(f.showsSaved());
        } else {
            // The letter replaces the selection like ordinary typing: abcd with bc selected
            // becomes aąd for Alt+A.
            QCOMPARE(f.boxText(), S("a") + typed + S("d\n"));
            QCOMPARE(fired.count(), 0);
            QVERIFY(f.showsChanged());
        }
    }

    // ------------------------------------------------------------ keys

    // Presses a key in the active main window, with the focus in the text box.
    void press(QKeyCombination key)
    {
        // This helper stands among the slots, but Qt Test does not run it as a test because it
        // takes an argument.
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        // The focus is moved only if it is outside this window, so a test may put it on another
        // control first.
        if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != f.w.get())
            f.box()->setFocus();
        QTest::keyClick(f.w->windowHandle(), key.key(), key.keyboardModifiers());
    }

    void ctrlSSaves()
    {
        f.writeFile(f.dataFile(S("czat.html")), "text\r\n");
        f.startOn(S("czat.html"));
        QTest::keyClicks(f.box(), S("edited "));
        press(Qt::CTRL | Qt::Key_S);
        QCOMPARE(textfile::readAll(f.dataFile(S("czat.html"))), QByteArray("edited text\r\n"));
        QVERIFY(f.showsSaved());
    }

    void ctrlFAsksAndF3FindsTheNextWithoutAsking()
    {
        f.writeFile(f.dataFile(S("czat.html")), "one two one Two\r\n");
        f.startOn(S("czat.html"));
        f.placeCaret(0);
        f.platform->inputAnswers.enqueue(S("two"));
        press(Qt::CTRL | Qt::Key_F);
        QCOMPARE(f.platform->prompts.size(), 1);
        // In "one two one Two" the first match starts at 4 and the second, with its capital
        // letter, at 12.
        QCOMPARE(f.box()->textCursor().selectionStart(), 4);
        press(QKeyCombination(Qt::Key_F3));
        QCOMPARE(f.box()->textCursor().selectionStart(), 12);
        QCOMPARE(f.box()->textCursor().selectedText(), S("Two"));
        press(QKeyCombination(Qt::Key_F3)); // round to the top again
        QCOMPARE(f.box()->textCursor().selectionStart(), 4);
        // Still the one prompt of Ctrl+F: F3 took the remembered text both times.
        QCOMPARE(f.platform->prompts.size(), 1);
        QVERIFY(f.platform->messages.isEmpty());
    }

    void f3BeforeAnySearchAsks()
    {
        f.writeFile(f.dataFile(S("czat.html")), "one two\r\n");
        f.startOn(S("czat.html"));
        // Nothing is remembered yet, so F3 has to ask just as Find does, and needs an answer
        // waiting.
        f.platform->inputAnswers.enqueue(S("two"));
        press(QKeyCombination(Qt::Key_F3));
        QCOMPARE(f.platform->prompts.size(), 1);
        QCOMPARE(f.box()->textCursor().selectedText(), S("two"));
    }

    void f1StartsTheHelp()
    {
        f.startOn(S("none.html"));
        press(QKeyCombination(Qt::Key_F1));
        QCOMPARE(f.platform->started, QStringList{f.m->HelpCommand});
    }

    void ctrlQClosesThroughTheSaveQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No closes") << int(Platform::Answer::No) << true;
        QTest::newRow("Cancel stays") << int(Platform::Answer::Cancel) << false;
    }
    void ctrlQClosesThroughTheSaveQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        f.writeFile(f.dataFile(S("czat.html")), "text\r\n");
        f.startOn(S("czat.html"));
        QTest::keyClicks(f.box(), S("edited "));
        f.platform->answers.enqueue(Platform::Answer(answer));
        press(Qt::CTRL | Qt::Key_Q);
        QCOMPARE(f.platform->messages.size(), 1);
        QCOMPARE(f.platform->messages[0].text, S("Save changes?"));
        QCOMPARE(f.w->isVisible(), !closed);
        // The settings file shows that the key took the normal way of closing and did not merely
        // hide the window.
        QCOMPARE(QFile::exists(f.iniPath()), closed);
    }

    void fileMenuKeys_data()
    {
        QTest::addColumn<int>("key");
        // The combination is stored as an int for the test table and taken apart again with
        // fromCombined.
        QTest::newRow("F10") << QKeyCombination(Qt::Key_F10).toCombined();
        QTest::newRow("Alt+F") << (Qt::ALT | Qt::Key_F).toCombined();
    }
    void fileMenuKeys()
    {
        QFETCH(int, key);
        f.writeFile(f.dataFile(S("czat.html")), "text\r\n");
        f.startOn(S("czat.html"));
        press(QKeyCombination::fromCombined(key));
        // The key press has returned while the menu is still open, so showing the menu must not
        // block until an entry is chosen.
        QVERIFY(f.w->mnuFile->isVisible());
        // Opened from the keyboard: under the File picture, nothing typed.
        QCOMPARE(f.w->mnuFile->geometry().topLeft(), f.w->imgFile->mapToGlobal(QPoint(0, f.w->imgFile->height())));
        f.w->mnuFile->hide();
        // The F of Alt+F must not arrive in the text box as a letter.
        QCOMPARE(f.boxText(), S("text\n"));
        QVERIFY(f.showsSaved());
    }

    void focusMarks_data()
    {
        QTest::addColumn<QString>("control");
        // Names are used and not pointers, because the table is filled before the window of a row
        // exists; the test looks the widget up later.
        for (const char *name : {"imgA", "imgFile", "imgFind", "imgWw", "imgFontDown", "imgFont", "imgFontUp",
                                 "imgInfo", "imgHelp", "lblFile"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void focusMarks()
    {
        QFETCH(QString, control);
        f.startOn(S("none.html"));
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        const QHash<QString, QWidget *> controls = {
            {S("imgA"), f.w->imgA},           {S("imgFile"), f.w->imgFile},         {S("imgFind"), f.w->imgFind},
            {S("imgWw"), f.w->imgWw},         {S("imgFontDown"), f.w->imgFontDown}, {S("imgFont"), f.w->imgFont},
            {S("imgFontUp"), f.w->imgFontUp}, {S("imgInfo"), f.w->imgInfo},         {S("imgHelp"), f.w->imgHelp},
            {S("lblFile"), f.w->lblFile},
        };
        QWidget *widget = controls.value(control);
        QVERIFY(widget->focusPolicy() & Qt::TabFocus);
        f.box()->setFocus();
        // Taken with the focus in the text box, as the picture to compare with. Nothing but the
        // focus may change between the two grabs.
        const QImage without = widget->grab().toImage();
        // The reason given is that of the Tab key, as the mark is there for users of the keyboard.
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
        const QImage with = widget->grab().toImage();
        QVERIFY2(with != without, "no visible focus mark");
        // The mark is the highlight colour along the edge.
        const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
        // Row 1 at half the width lies on the upper edge, away from the drawing in the middle. The
        // active colours apply because the window was made active above.
        QCOMPARE(with.pixelColor(with.width() / 2, 1), highlight);
    }

    // An X keyboard sends an Alt+letter press with the letter as its text ("x" for
    // Alt+X), where QTest::keyClick may send none; the key events here carry the text
    // as X sends it, so they take the path of a real keyboard.
    void unmappedAltKeysTypeNothing_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // The text the key event carries, as opposed to the typed column, which holds what must
        // appear in the box.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        const int alt = int(Qt::AltModifier);
        const int altShift = int(Qt::AltModifier | Qt::ShiftModifier);
        // Each box is tested, since the keys have to be handled in both.
        for (int box : {0, 1}) {
            const QByteArray name = box == 0 ? "wrapping box: " : "non-wrapping box: ";
            QTest::newRow(name + "Alt+X") << box << int(Qt::Key_X) << alt << S("x") << QString();
            QTest::newRow(name + "Alt+B") << box << int(Qt::Key_B) << alt << S("b") << QString();
            QTest::newRow(name + "Alt+Q") << box << int(Qt::Key_Q) << alt << S("q") << QString();
            QTest::newRow(name + "Alt+Shift+X") << box << int(Qt::Key_X) << altShift << S("X") << QString();
            QTest::newRow(name + "Alt+Shift+Q") << box << int(Qt::Key_Q) << altShift << S("Q") << QString();
            // The event says y, but ź must appear: the mapping wins over the text that comes with
            // the key.
            QTest::newRow(name + "Alt+Y still types") << box << int(Qt::Key_Y) << alt << S("y") << S("ź");
            // Shows that events sent this way do reach the box, so the empty results above are not
            // just lost keys.
            QTest::newRow(name + "X alone types") << box << int(Qt::Key_X) << 0 << S("x") << S("x");
        }
    }
    void unmappedAltKeysTypeNothing()
    {
        QFETCH(int, box);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        f.writeFile(f.dataFile(S("czat.html")), "abcd\r\n");
        f.startOn(S("czat.html"));
        // The window starts with box 0; one click on the word wrap picture brings box 1 into use.
        if (box == 1)
            QTest::mouseClick(f.w->imgWw, Qt::LeftButton);
        QCOMPARE(f.w->CST, box);
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        f.box()->setFocus();
        // With a selection in place a stray letter would show twice over, by appearing and by
        // removing bc.
        f.placeCaret(1, 3); // "bc" selected
        QTest::sendKeyEvent(QTest::Click, f.w->windowHandle(), Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        if (typed.isEmpty()) {
            QCOMPARE(f.boxText(), S("abcd\n"));
            QVERIFY(f.showsSaved());
        } else {
            QCOMPARE(f.boxText(), S("a") + typed + S("d\n"));
            QVERIFY(f.showsChanged());
        }
    }

    // ------------------------------------------------------------ word wrap

    void wordWrapTwiceComesBack_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("unchanged") << false;
        QTest::newRow("after an edit") << true;
    }
    void wordWrapTwiceComesBack()
    {
        QFETCH(bool, edited);
        f.writeFile(f.dataFile(S("czat.html")), "first line\r\nsecond \xb9 line\r\n");
        f.startOn(S("czat.html"));
        if (edited) {
            f.placeCaret(0);
            QTest::keyClicks(f.box(), S(">"));
        }
        // Bold sets this font apart from the starting one, so a box that kept its own font would
        // be noticed.
        QFont font = f.box()->font();
        font.setBold(true);
        f.box()->setFont(font);
        const QString text = f.boxText();
        // The anchor is at 15 and the caret at 3. Start and end alone would look the same for a
        // forward selection, so both ends are compared after the switch.
        f.placeCaret(15, 3); // a selection made backwards
        QTest::mouseClick(f.w->imgWw, Qt::LeftButton);
        QCOMPARE(f.w->CST, 1);
        QVERIFY(f.w->txtA[1]->isVisible());
        QVERIFY(!f.w->txtA[0]->isVisible());
        // The box left behind is emptied, so the text lives in one box at a time.
        QCOMPARE(f.w->txtA[0]->document()->toRawText(), QString());
        QCOMPARE(f.boxText(), text);
        QCOMPARE(f.box()->textCursor().anchor(), 15);
        QCOMPARE(f.box()->textCursor().position(), 3);
        QCOMPARE(f.box()->font(), font);
        QCOMPARE(f.w->fontCharset(1), 238);
        QCOMPARE(f.w->imgWw->icon().cacheKey(), f.w->imgWwPic[1].cacheKey());
        // Moving the text to the other box is no edit, yet it must not wipe out the mark of an
        // earlier one.
        QCOMPARE(f.showsChanged(), edited);

        QTest::mouseClick(f.w->imgWw, Qt::LeftButton);
        QCOMPARE(f.w->CST, 0);
        QVERIFY(f.w->txtA[0]->isVisible());
        QCOMPARE(f.w->txtA[1]->document()->toRawText(), QString());
        QCOMPARE(f.boxText(), text);
        QCOMPARE(f.box()->textCursor().selectionStart(), 3);
        QCOMPARE(f.box()->textCursor().selectionEnd(), 15);
        QCOMPARE(f.box()->font(), font);
        QCOMPARE(f.w->imgWw->icon().cacheKey(), f.w->imgWwPic[0].cacheKey());
        QCOMPARE(f.showsChanged(), edited);

        // The text saved is the same whichever box is in use.
        QTest::mouseClick(f.w->imgWw, Qt::LeftButton);
        // Saves from the second box this time; the bytes must not depend on which box holds the
        // text.
        QTest::mouseClick(f.w->imgA, Qt::LeftButton);
        QCOMPARE(textfile::readAll(f.dataFile(S("czat.html"))),
                 QByteArray(edited ? ">" : "") + "first line\r\nsecond &#261; line\r\n");
    }

    // ------------------------------------------------------------ find

    void find_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionEnd");
        QTest::addColumn<QString>("search");
        // Positions are those of the box's text, where a line end counts as one character although
        // it is CR LF in the file.
        QTest::addColumn<int>("found"); // start of the selection made, -1 for none
        // The search starts behind the selection, so the match already selected at 0 is passed
        // over for the one at 4.
        QTest::newRow("after the selection") << QByteArray("abc abc abc") << 0 << 3 << S("abc") << 4;
        // The match at 4 starts before the caret at 5, so the next one is at 8.
        QTest::newRow("from the caret") << QByteArray("abc abc abc") << 5 << 5 << S("abc") << 8;
        // Nothing starts at 9 or later, so the search goes on from the top and finds the match at
        // 0.
        QTest::newRow("wrap-around") << QByteArray("abc abc abc") << 9 << 9 << S("abc") << 0;
        // Going round leads back to the selected match itself. It counts as found, and no message
        // appears.
        QTest::newRow("only one, selected") << QByteArray("xx abc yy") << 3 << 6 << S("abc") << 3;
        QTest::newRow("small letters find capitals") << QByteArray("Hello WORLD") << 0 << 0 << S("world") << 6;
        QTest::newRow("Polish capitals find small") << QByteArray("to \xbf\xf3\xb3w") << 0 << 0 << S("ŻÓŁW") << 3;
        // Trimming the search text would give a match at 0; with its blank it fits only at 2.
        QTest::newRow("blanks belong to the text") << QByteArray("ab abab") << 0 << 0 << S(" ab") << 2;
        // The first line takes positions 0 to 3 with its line end, so two starts at 4.
        QTest::newRow("next line") << QByteArray("one\r\ntwo\r\n") << 0 << 0 << S("two") << 4;
        QTest::newRow("not found") << QByteArray("abc") << 1 << 1 << S("zz") << -1;
        QTest::newRow("empty box") << QByteArray() << 0 << 0 << S("x") << -1;
    }
    void find()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionEnd);
        QFETCH(QString, search);
        QFETCH(int, found);
        f.writeFile(f.dataFile(S("czat.html")), page);
        f.startOn(S("czat.html"));
        f.placeCaret(selectionStart, selectionEnd);
        f.platform->inputAnswers.enqueue(search);
        QTest::mouseClick(f.w->imgFind, Qt::LeftButton);
        QCOMPARE(f.platform->prompts,
                 QStringList{
                     S("Enter a string to find in the current text\n(search starts at the current cursor position)")});
        // Nothing has been searched for in this window, so the input box opens empty.
        QCOMPARE(f.platform->defaults, QStringList{QString()});
        if (found >= 0) {
            QVERIFY(f.platform->messages.isEmpty());
            QCOMPARE(f.box()->textCursor().selectionStart(), found);
            // The selection covers exactly the match, which is also what lets the next search
            // start behind it.
            QCOMPARE(f.box()->textCursor().selectionEnd(), found + search.size());
        } else {
            QCOMPARE(f.platform->messages.size(), 1);
            QCOMPARE(f.platform->messages[0].text, S("\"") + search + S("\" not found"));
            QCOMPARE(f.platform->messages[0].icon, Platform::Icon::None);
            QCOMPARE(f.platform->messages[0].buttons, Platform::Buttons::Ok);
        }
        // Searching moves the selection but must not mark the page as changed.
        QVERIFY(f.showsSaved());
    }

    void findRemembersTheTextAndWalksOn()
    {
        f.writeFile(f.dataFile(S("czat.html")), "ab ab\r\n");
        f.startOn(S("czat.html"));
        f.platform->inputAnswers.enqueue(S("ab"));
        QTest::mouseClick(f.w->imgFind, Qt::LeftButton);
        QCOMPARE(f.box()->textCursor().selectionStart(), 0);
        f.platform->inputAnswers.enqueue(S("ab"));
        QTest::mouseClick(f.w->imgFind, Qt::LeftButton);
        QCOMPARE(f.box()->textCursor().selectionStart(), 3);
        // The second prompt offered the text of the first search.
        QCOMPARE(f.platform->defaults.last(), S("ab"));
        // A cancelled box changes nothing, not even the remembered text.
        QTest::mouseClick(f.w->imgFind, Qt::LeftButton);
        // No answer was queued for this third click; the fake platform then acts as if the box had
        // been cancelled.
        QCOMPARE(f.box()->textCursor().selectionStart(), 3);
        QCOMPARE(f.w->FindText, S("ab"));
        QVERIFY(f.platform->messages.isEmpty());
    }

    void findStaysInThePortionShown()
    {
        f.writeFile(f.dataFile(S("czat.html")), MainWindowFixture::numberedLines(150));
        f.startOn(S("czat.html"));
        f.platform->inputAnswers.enqueue(S("line 150"));
        QTest::mouseClick(f.w->imgFind, Qt::LeftButton);
        QCOMPARE(f.platform->lastText(), S("\"line 150\" not found"));
        f.clickPortion(1);
        f.platform->inputAnswers.enqueue(S("LINE 150"));
        QTest::mouseClick(f.w->imgFind, Qt::LeftButton);
        QCOMPARE(f.box()->textCursor().selectedText(), S("line 150"));
    }

    // ------------------------------------------------------------ font size

    void fontSizeStepsMoveToTheNextRenderedSize()
    {
        f.startOn(S("none.html"));
        // The steps depend on how points are rounded to pixels, so other resolutions give other
        // sizes.
        if (f.box()->logicalDpiY() != 96)
            QSKIP("the sizes below are those of a 96 dpi screen");
        // The tooltip must take its decimal mark from the platform's locale: a comma here, though
        // the label of the page uses English forms.
        f.platform->loc = QLocale(QLocale::German, QLocale::Germany);
        QTest::mouseClick(f.w->imgFontUp, Qt::LeftButton);
        // 12 points are 16 pixels; 12.25 still renders as 16, 12.5 as 17 = 12.75 points.
        QCOMPARE(f.box()->font().pointSizeF(), 12.75);
        QCOMPARE(f.w->imgFont->toolTip(), S("Font: Courier New  12,75"));
        // The click must hand the focus back, so the user can go on typing.
        QVERIFY(f.box()->hasFocus());
        // Down from 12.75, 12.5 points still render as 17 pixels and 12.25 as 16, which are 12
        // points.
        QTest::mouseClick(f.w->imgFontDown, Qt::LeftButton);
        QCOMPARE(f.box()->font().pointSizeF(), 12.0);
        QCOMPARE(f.w->imgFont->toolTip(), S("Font: Courier New  12"));
        QCOMPARE(f.platform->beeps, 0);
    }

    void fontSizeStepsBeepAtTheLimits_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("up");
        // 120 and 0.25 points are the two ends of the range. At either one, a step outwards beeps
        // and changes nothing.
        QTest::newRow("up from 120") << 120.0 << true;
        QTest::newRow("down from 0.25") << 0.25 << false;
    }
    void fontSizeStepsBeepAtTheLimits()
    {
        QFETCH(double, size);
        QFETCH(bool, up);
        f.startOn(S("none.html"));
        QFont font = f.box()->font();
        font.setPointSizeF(size);
        // Set directly on the box, so the test begins at the limit without walking there step by
        // step.
        f.box()->setFont(font);
        const QString tip = f.w->imgFont->toolTip();
        QTest::mouseClick(up ? f.w->imgFontUp : f.w->imgFontDown, Qt::LeftButton);
        QCOMPARE(f.platform->beeps, 1);
        QCOMPARE(f.box()->font().pointSizeF(), size);
        QCOMPARE(f.w->imgFont->toolTip(), tip);
        QVERIFY(f.box()->hasFocus());
    }

    void fontSizeStepsReachTheLimitsThenBeep()
    {
        f.startOn(S("none.html"));
        QFont font = f.box()->font();
        font.setPointSizeF(118);
        f.box()->setFont(font);
        int steps = 0;
        // The bound of 20 ends the loop even if no beep ever comes; the checks after it then fail
        // instead of the test hanging.
        while (f.platform->beeps == 0 && steps < 20) {
            QTest::mouseClick(f.w->imgFontUp, Qt::LeftButton);
            ++steps;
        }
        QCOMPARE(f.platform->beeps, 1);
        // The click that beeps changes nothing, so more than one is needed to show that the size
        // moved before the limit stopped it.
        QVERIFY(steps > 1);
        QCOMPARE(f.box()->font().pointSizeF(), 120.0);
        // The size in use must be the one really rendered, not just a number stored in the font.
        QCOMPARE(f.w->renderedPointSize(*f.box()), 120.0);
    }

    // ------------------------------------------------------------ resize

    void resizeNeverAppliesZeroOrLess()
    {
        f.startOn(S("none.html"));
        f.w->resize(600, 400);
        QCOMPARE(f.w->txtA[0]->width(), 600 - f.w->txtA[0]->x());
        // The hidden box is resized along with the visible one, so that a switch finds it fitting
        // the window.
        QCOMPARE(f.w->txtA[1]->width(), 600 - f.w->txtA[0]->x());
        QCOMPARE(f.w->txtA[0]->height(), 400 - f.w->txtA[0]->y());
        QCOMPARE(f.w->lstA->height(), 400 - f.w->lstA->y());
        QCOMPARE(f.w->lblDir->width(), 600 - f.w->lblDir->x());
        QCOMPARE(f.w->lblFile->width(), 600 - f.w->lblDir->x());

        f.w->resize(20, 20);
        // The window does take the small size; it is the controls inside that keep theirs.
        QCOMPARE(f.w->width(), 20);
        // 20 less the box's left edge would leave nothing to show, so the width from the 600 wide
        // window stays.
        QCOMPARE(f.w->txtA[0]->width(), 600 - f.w->txtA[0]->x());
        QCOMPARE(f.w->txtA[0]->height(), 400 - f.w->txtA[0]->y());
        QCOMPARE(f.w->lstA->height(), 400 - f.w->lstA->y());
        QCOMPARE(f.w->lblDir->width(), 600 - f.w->lblDir->x());

        // Wide but low: the widths follow, the heights stay.
        f.w->resize(700, 30);
        // Width and height are judged apart: 700 leaves room and is applied, while 30 does not and
        // the height of the last good size stays.
        QCOMPARE(f.w->txtA[0]->width(), 700 - f.w->txtA[0]->x());
        QCOMPARE(f.w->txtA[0]->height(), 400 - f.w->txtA[0]->y());
        QCOMPARE(f.w->lstA->height(), 400 - f.w->lstA->y());
    }

    // ------------------------------------------------------------ the File menu

    void fileMenuEntries()
    {
        // Each such file in the program directory gives one T&H entry, named by the part after the
        // hyphen. They must exist before the start, which builds the menu.
        f.writeFile(f.progFile(S("Zorvik_TH-Wiosna.zvt")), "");
        f.writeFile(f.progFile(S("Zorvik_TH-czat.zvt")), "");
        f.writeFile(f.progFile(S("Zorvik_TH-klub.zvt")), "");
        f.startOn(S("none.html"));
        QTest::mouseClick(f.w->imgFile, Qt::LeftButton);
        QVERIFY(f.w->mnuFile->isVisible());
        QStringList captions;
        QStringList enabled;
        for (QAction *a : f.w->mnuFile->actions()) {
            captions.append(a->isSeparator() ? S("-") : a->text());
            if (a->isEnabled() && !a->isSeparator())
                enabled.append(a->text());
        }
        // The header entries are sorted without regard to letter case: by character code Wiosna,
        // with its capital, would come before czat and klub.
        QCOMPARE(captions, (QStringList{S("Create &P"),
                                        S("Create P from &File"),
                                        S("Create &G from File"),
                                        S("Create G from &Clipboard"),
                                        S("-"),
                                        S("&MH - Mail Header"),
                                        S("-"),
                                        S("T&H - czat"),
                                        S("T&H - klub"),
                                        S("T&H - Wiosna"),
                                        S("T&T - Transcript Trailer"),
                                        S("-"),
                                        S("GH - Gg H&eader"),
                                        S("GT Gg T&railer"),
                                        S("-"),
                                        S("E&xit"),
                                        S("-"),
                                        S("Import Mails..."),
                                        S("Describe Mail Header..."),
                                        S("-"),
                                        S("Create I&ndex Page"),
                                        S("Show in &Browser"),
                                        S("-"),
                                        S("IH - Index Hea&der"),
                                        S("IT - Index Trai&ler"),
                                        S("-"),
                                        S("P&ublish...")}));
        // Only what is built is enabled.
        QCOMPARE(enabled, QStringList{S("E&xit")});
        // THLast is an index and not a count, so three entries give 2.
        QCOMPARE(f.w->mnuFileTH.size(), 3);
        QCOMPARE(f.m->THLast, 2);
        QCOMPARE(f.m->THPath, f.progFile(S("Zorvik_TH-czat.zvt")));
        f.w->mnuFile->hide();
    }

    void withoutHeaderFilesTheDesignEntryStays()
    {
        f.startOn(S("none.html"));
        // With no header file to list, one entry remains; the menu is never left without it.
        QCOMPARE(f.w->mnuFileTH.size(), 1);
        QCOMPARE(f.w->mnuFileTH[0]->text(), S("T&H - czat"));
    }

    void wiredEntriesRunTheirJobs()
    {
        f.writeFile(f.progFile(S("Zorvik_TH-a.zvt")), "");
        f.writeFile(f.progFile(S("Zorvik_TH-b.zvt")), "");
        // The window is built by hand here because the jobs have to be wired between its
        // construction and Form_Load.
        f.m = std::make_unique<Module1>();
        f.w = std::make_unique<frmMain>(*f.m, *f.platform, f.progDir);
        QStringList ran;
        // The job notes SentFile when it runs, which shows that the name is set before the job is
        // called.
        f.w->wireMenuEntry(f.w->mnuFileCreatePF, [&] { ran.append(S("PF ") + f.m->SentFile); });
        f.w->wireTHEntries([&](int index) { ran.append(S("TH ") + QString::number(index)); });
        f.w->wireFileLabel([&] { ran.append(S("label")); });
        // A mail file named at start-up goes to the joining job before the window shows.
        f.w->Form_Load(f.dataFile(S("A-1.txt")));
        // The job got the bare file name, without the directory it was given with.
        QCOMPARE(ran, QStringList{S("PF A-1.txt")});
        // The mail file is handed to the job and must not be taken for the page to edit.
        QCOMPARE(f.m->DocPath, QString());
        f.w->show();
        // Wiring a job is what enables an entry; its unwired neighbour stays grey.
        QVERIFY(f.w->mnuFileCreatePF->isEnabled());
        QVERIFY(!f.w->mnuFileCreateP->isEnabled());
        QCOMPARE(f.w->mnuFileTH.size(), 2);
        // The entries pass their place in the sorted list, so the second file, b, reports index 1.
        f.w->mnuFileTH[1]->trigger();
        QTest::mouseClick(f.w->lblFile, Qt::LeftButton);
        QCOMPARE(ran, (QStringList{S("PF A-1.txt"), S("TH 1"), S("label")}));
    }

    // ------------------------------------------------------------ information and help

    void informationBox_data()
    {
        QTest::addColumn<bool>("trailingSeparator");
        QTest::newRow("program directory as given") << false;
        QTest::newRow("program directory with a separator") << true;
    }
    void informationBox()
    {
        QFETCH(bool, trailingSeparator);
        // Built by hand so that the program directory can be given with or without its last
        // separator.
        f.m = std::make_unique<Module1>();
        f.w =
            std::make_unique<frmMain>(*f.m, *f.platform, trailingSeparator ? f.progDir + QDir::separator() : f.progDir);
        f.w->Form_Load(f.dataFile(S("none.html")));
        f.w->show();
        QTest::mouseClick(f.w->imgInfo, Qt::LeftButton);
        QCOMPARE(f.platform->messages.size(), 1);
        // Both rows expect the same text: the first line shows the directory without a separator
        // at its end, the second with exactly one.
        QCOMPARE(f.platform->messages[0].text, S("Program Zorvik " ZORVIK_VERSION "\nLocated in: ") + f.progDir +
                                                   S("\nFiles in: ") + f.progDir + QDir::separator() +
                                                   S("\nData in: ") + f.dataDir +
                                                   S("\n\nZorvik is made by the Zorvik developers, 2026."));
        QCOMPARE(f.platform->messages[0].icon, Platform::Icon::None);
        QCOMPARE(f.platform->messages[0].buttons, Platform::Buttons::Ok);
    }

    void helpStartsTheViewer()
    {
        f.startOn(S("none.html"));
        QTest::mouseClick(f.w->imgHelp, Qt::LeftButton);
        QTest::mouseClick(f.w->imgHelp, Qt::LeftButton);
        // Each click starts the viewer anew, so two clicks leave the same command twice in the
        // list.
        QCOMPARE(f.platform->started, QStringList(2, f.m->HelpCommand));
        // Only the beginning is compared, so the ending of the help file's name may vary.
        QVERIFY(f.m->HelpCommand.startsWith(f.progDir + QDir::separator() + S("ZorvikHelp")));
        QVERIFY(f.platform->messages.isEmpty());
    }

    void helpThatCannotStartIsReported()
    {
        f.startOn(S("none.html"));
        f.platform->startSucceeds = false;
        QTest::mouseClick(f.w->imgHelp, Qt::LeftButton);
        QCOMPARE(f.platform->messages.size(), 1);
        // The failure is reported as error 2, file not found, with the system's own wording;
        // strerror supplies it here, so the test holds in any language.
        const QString message =
            QString::fromLocal8Bit(std::strerror(ENOENT)) + S(" (2)\r\nWhen loading help: \r\n") + f.m->HelpCommand;
        QCOMPARE(f.platform->messages[0].text, message);
        QCOMPARE(f.platform->messages[0].icon, Platform::Icon::Warning);
        // The log must hold the same message as the box, in UTF-8 and with its mark in front.
        QVERIFY(textfile::readAll(f.dataFile(S("Zorvik.log"))).contains((S("=!! ") + message).toUtf8()));
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwin.moc"
