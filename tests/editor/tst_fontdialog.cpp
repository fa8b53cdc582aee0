/*
 * Drives the font dialog the way a user reaches it: a click on imgFont in a real main window opens
 * frmFont, and the fake platform passes the modal window to a handler queued beforehand. The
 * handler checks or changes the dialog and then accepts it, closes it or leaves it open. After the
 * click returns, the tests read the font, the character set and the tooltip from the main window.
 * The dialog works on the box in use, and each test and data row starts with a new window.
 */
#include "MainWindowFixture.h"

#include "editor/frmFont.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

class TestFontDialog : public QObject {
    Q_OBJECT
    MainWindowFixture f;
    QString installedFace_;

    // Changes the family, bold and italic on a copy of the box's font, so the size stays what the
    // window set. The dialog is not involved, which lets a test choose the state it opens with.
    void setFont(int box, const QString &face, bool bold, bool italic)
    {
        QFont font = f.w->txtA[box]->font();
        font.setFamily(face);
        font.setBold(bold);
        font.setItalic(italic);
        f.w->txtA[box]->setFont(font);
    }

    static int row(QListWidget *list, const QString &text)
    {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == text)
                return i;
        }
        // Passed on to setCurrentRow, -1 leaves the list without a current entry.
        return -1;
    }

    // Opens the dialog through imgFont; act works on it and closes it (or leaves it to be closed).
    void openDialog(const std::function<void(frmFont &)> &act)
    {
        bool opened = false;
        // The handler must be queued before the click, and it refers to locals of this function,
        // so it has to run before the function returns.
        f.platform->modalHandlers.enqueue([&](QWidget &window) {
            auto *dialog = qobject_cast<frmFont *>(&window);
            // A failed check in a handler returns from the handler only. The failure is recorded,
            // but the test goes on after the click.
            QVERIFY(dialog);
            opened = true;
            act(*dialog);
        });
        QTest::mouseClick(f.w->imgFont, Qt::LeftButton);
        // Without this, a click that opens no dialog would skip every check in act and the test
        // would pass.
        QVERIFY(opened);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A face as the dialog lists it: the font database names a family that two
        // foundries make with the foundry's tag ("C059 [UKWN]" where the URW base
        // fonts are installed), which is no face a font reports or the list shows.
        const QStringList faces = frmFont::screenFaces(QFontDatabase::families());
        QVERIFY(!faces.isEmpty());
        installedFace_ = faces.first();
    }

    void init()
    {
        f.setUp();
        // The page does not exist in the new data directory, so the window starts without content
        // from a file.
        f.startOn(S("none.html"));
    }
    void cleanup() { f.tearDown(); }

    void opensWithTheStyleOfTheFont_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("style");
        QTest::newRow("plain") << false << false << S("Regular");
        QTest::newRow("italic") << false << true << S("Italic");
        QTest::newRow("bold") << true << false << S("Bold");
        QTest::newRow("bold italic") << true << true << S("Bold Italic");
    }
    void opensWithTheStyleOfTheFont()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QString, style);
        setFont(0, installedFace_, bold, italic);
        // Differs from the 238 a new window starts with, so the dialog must show the set of the
        // box and not a default.
        f.w->setFontCharset(0, 186);
        openDialog([&](frmFont &d) {
            QCOMPARE(d.windowTitle(), S("Set Font"));
            QCOMPARE(d.lstBi->count(), 4);
            QCOMPARE(d.lstBi->currentItem()->text(), style);
            QCOMPARE(d.txtCharset->text(), S("186"));
            QVERIFY(d.lstA->currentItem());
            QCOMPARE(d.lstA->currentItem()->text(), installedFace_);
            QVERIFY(d.lstA->currentItem()->isSelected());
            QVERIFY(f.w->imgFont->isVisible());
        });
    }

    void fontListIsSortedWithoutRegardToCase()
    {
        openDialog([&](frmFont &d) {
            QCOMPARE(d.lstA->count(), int(frmFont::screenFaces(QFontDatabase::families()).size()));
            // Ordered neighbours prove the whole list ordered. Equality is allowed because names
            // that differ only in case may stand side by side.
            for (int i = 1; i < d.lstA->count(); ++i)
                QVERIFY(d.lstA->item(i - 1)->text().compare(d.lstA->item(i)->text(), Qt::CaseInsensitive) <= 0);
        });
    }

    void screenFacesAreThePlainFamilyNames_data()
    {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QStringList>("faces");
        QTest::newRow("sorted without regard to case")
            << QStringList{S("b"), S("Arial"), S("courier")} << QStringList{S("Arial"), S("b"), S("courier")};
        // The foundry tag at the end is cut off and the equal names left over are merged, so three
        // families give two faces.
        QTest::newRow("foundries give one plain face")
            << QStringList{S("Nimbus Sans [urw]"), S("Nimbus Sans [UKWN]"), S("Arial")}
            << QStringList{S("Arial"), S("Nimbus Sans")};
        QTest::newRow("tagged and plain are one face")
            << QStringList{S("DejaVu Sans"), S("DejaVu Sans [PfEd]")} << QStringList{S("DejaVu Sans")};
        // Only a bracket at the end of the name is a tag.
        QTest::newRow("brackets inside a name stay")
            << QStringList{S("Font [x] Sans")} << QStringList{S("Font [x] Sans")};
        // Case is ignored for sorting but not for merging, so both names stay.
        QTest::newRow("letter case tells faces apart")
            << QStringList{S("Sans [a]"), S("sans [b]")} << QStringList{S("Sans"), S("sans")};
    }
    void screenFacesAreThePlainFamilyNames()
    {
        QFETCH(QStringList, families);
        QFETCH(QStringList, faces);
        QCOMPARE(frmFont::screenFaces(families), faces);
    }

    void storedFaceOfATaggedFamilyIsSelected()
    {
        // The face a font reports is the plain family name, also where the font
        // database lists that family under its foundries.
        const QString tagged = S(" [");
        const QStringList families = QFontDatabase::families();
        const auto it = std::find_if(families.begin(), families.end(),
                                     [&](const QString &family) { return family.contains(tagged); });
        // For "C059 [UKWN]" the tag starts at index 4, which leaves "C059". Where no family
        // carries a tag, the test falls back to the first listed face.
        const QString face = it == families.end() ? installedFace_ : it->left(it->indexOf(tagged));
        setFont(0, face, false, false);
        openDialog([&](frmFont &d) {
            QVERIFY(d.lstA->currentItem());
            QCOMPARE(d.lstA->currentItem()->text(), face);
            for (int i = 0; i < d.lstA->count(); ++i)
                QVERIFY2(!d.lstA->item(i)->text().contains(tagged), qPrintable(d.lstA->item(i)->text()));
        });
    }

    void unknownFaceSelectsNothingAndOkKeepsIt()
    {
        setFont(0, S("No Such Face"), true, false);
        openDialog([&](frmFont &d) {
            QVERIFY(d.lstA->selectedItems().isEmpty());
            // Only the style is chosen. With no face selected, OK must apply italic, clear bold
            // and leave the unknown family name as it was.
            d.lstBi->setCurrentRow(1);
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        QCOMPARE(f.w->txtA[0]->font().family(), S("No Such Face"));
        QVERIFY(f.w->txtA[0]->font().italic());
        QVERIFY(!f.w->txtA[0]->font().bold());
    }

    void okAppliesStyleCharsetAndFace()
    {
        setFont(0, S("Courier New"), true, false);
        openDialog([&](frmFont &d) {
            d.lstBi->setCurrentRow(1); // Italic
            d.txtCharset->setText(S("186"));
            d.lstA->setCurrentRow(row(d.lstA, installedFace_));
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
            QVERIFY(!d.isVisible());
        });
        const QFont font = f.w->txtA[0]->font();
        QVERIFY(font.italic());
        QVERIFY(!font.bold());
        QCOMPARE(font.family(), installedFace_);
        // The dialog has no part in the size, so the 12 points must survive the change of face and
        // style.
        QCOMPARE(font.pointSizeF(), 12.0);
        QCOMPARE(f.w->fontCharset(0), 186);
        QCOMPARE(f.w->imgFont->toolTip(), S("Font: ") + installedFace_ + S("  12"));
    }

    void charsetText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("charset");
        QTest::newRow("number") << S("238") << 238;
        // Only the number at the start counts: blanks before it are skipped and the rest is
        // ignored.
        QTest::newRow("leading blanks and a tail") << S("  161abc") << 161;
        QTest::newRow("no number") << S("abc") << 0;
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("fraction rounds up") << S("2.6") << 3;
        QTest::newRow("fraction rounds down") << S("2.4") << 2;
        // A number outside 0 to 255 is refused and the set in use stays, unlike text without a
        // number, which gives 0.
        QTest::newRow("above 255 keeps the set in use") << S("300") << 77;
        QTest::newRow("negative keeps the set in use") << S("-1") << 77;
    }
    void charsetText()
    {
        QFETCH(QString, text);
        QFETCH(int, charset);
        // 77 is the result of no accepted row, so it remains only where the input was refused.
        f.w->setFontCharset(0, 77);
        openDialog([&](frmFont &d) {
            d.txtCharset->setText(text);
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        QCOMPARE(f.w->fontCharset(0), charset);
    }

    void closingIsCancel()
    {
        setFont(0, installedFace_, true, false);
        const QFont before = f.w->txtA[0]->font();
        openDialog([&](frmFont &d) {
            // Style, charset and face are all changed before closing, so any of them applied too
            // early would show in the comparisons below.
            d.lstBi->setCurrentRow(3);
            d.txtCharset->setText(S("0"));
            d.lstA->setCurrentRow(d.lstA->count() - 1);
            d.close();
        });
        QCOMPARE(f.w->txtA[0]->font(), before);
        // 238 is the value from the start of the window, as this test sets no charset itself.
        QCOMPARE(f.w->fontCharset(0), 238);
        QCOMPARE(f.w->imgFont->toolTip(), S("Font: ") + installedFace_ + S("  12"));
    }

    void actsOnTheNonWrappingBoxWhenInUse()
    {
        // The click switches the box in use from 0 to 1. The dialog must then read from and write
        // to box 1 and leave box 0 alone.
        QTest::mouseClick(f.w->imgWw, Qt::LeftButton);
        QCOMPARE(f.w->CST, 1);
        const QFont first = f.w->txtA[0]->font();
        openDialog([&](frmFont &d) {
            QCOMPARE(d.txtCharset->text(), S("238"));
            d.lstBi->setCurrentRow(2);
            d.txtCharset->setText(S("204"));
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        });
        QVERIFY(f.w->txtA[1]->font().bold());
        QCOMPARE(f.w->fontCharset(1), 204);
        QCOMPARE(f.w->txtA[0]->font(), first);
        QCOMPARE(f.w->fontCharset(0), 238);
    }

    void helpText()
    {
        openDialog([&](frmFont &d) {
            QTest::mouseClick(d.Image1, Qt::LeftButton);
            // The message goes through the fake platform, which records it, so no real message box
            // holds up the test.
            QCOMPARE(f.platform->messages.size(), 1);
            QCOMPARE(f.platform->messages[0].text,
                     S("Select: Regular, Bold and/or Italic\nSelect font name.\nEnter a number for Charset\n"
                       "(use 238 for Polish)\nClik OK to accept changes\nor close the form to Cancel."));
            QCOMPARE(f.platform->messages[0].icon, Platform::Icon::Information);
            QVERIFY(d.isVisible());
        });
    }

    void fontListFollowsTheWidth()
    {
        openDialog([&](frmFont &d) {
            d.resize(300, 500);
            QCOMPARE(d.lstA->width(), 300);
            // The list reaches down to the bottom edge of the window, whatever its top is.
            QCOMPARE(d.lstA->height(), 500 - d.lstA->y());
            d.resize(300, 20);
            // A window too short for the list leaves it at its last height, the one worked out for
            // 500, instead of giving it a negative one.
            QCOMPARE(d.lstA->height(), 500 - d.lstA->y());
        });
    }
};

// Real widgets need a full QApplication, so the variant without a GUI used by the text tests would
// not do here.
QTEST_MAIN(TestFontDialog)
#include "tst_fontdialog.moc"
