#pragma once
// The main window: the editor of one page held in portions, the row of picture
// buttons, the pop-up File menu from which every job starts, and the view
// commands (word wrap, find, font size steps).
//
// The job entries of the File menu and the click on lblFile stay disabled until
// their handler is wired with wireMenuEntry, wireTHEntries or wireFileLabel.
#include "common/Module1.h"
#include "common/Platform.h"
#include "editor/Conversion.h"
#include "editor/Document.h"
#include "editor/TextBox.h"
#include "frame/Settings.h"

#include <QFont>
#include <QIcon>
#include <QList>
#include <QWidget>

#include <functional>

class QAction;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class ClickableLabel;

class frmMain : public QWidget {
    Q_OBJECT
public:
    // programDir is the directory of the running executable.
    frmMain(Module1 &m, Platform &platform, const QString &programDir, QWidget *parent = nullptr);
    ~frmMain() override;

    // The load step: title, directories and paths from the command-line argument,
    // settings, conversion tables, font tooltip, header menu, then the file named.
    void Form_Load(const QString &argument);

    // --- The document (portions, change tracking, save) ---
    void ClearAll();
    // Loads DocPath. Throws textfile::FileFailure; the caller reports it.
    void FileLoad();
    // Save; does nothing when no portion is loaded. Reports its own failure.
    void imgA_Click();
    // The same; false when the page could not be written.
    bool Save();
    // Asks "Save changes?" when there are unsaved changes; true means the caller stops.
    bool PossiblySaveFile();

    // --- View commands ---
    void imgWw_Click();
    void imgFind_Click();
    // The next occurrence of FindText from the selection on (F3); asks for the text
    // as imgFind_Click does while there is none.
    void FindNext();
    // Opens the File menu under imgFile (from the keyboard) or at the mouse pointer.
    void showFileMenu(bool underPicture);
    void imgFontUp_Click();
    void imgFontDown_Click();
    void imgFont_Click();
    void SetFontToolTip();
    void EndFontChange();
    void Form_Resize();

    // --- Settings ---
    void IniFileLoad();
    void IniFileWrite();

    // --- Program information and help ---
    void imgInfo_Click();
    void imgHelp_Click();

    // --- The header menu ---
    void CreateMenuTH();

    // --- Wiring the jobs ---
    // Enables a job entry of the File menu and runs handler when it is chosen.
    void wireMenuEntry(QAction *entry, std::function<void()> handler);
    // Enables the transcript header entries (also those made later by CreateMenuTH);
    // handler gets the index of the entry chosen.
    void wireTHEntries(std::function<void(int index)> handler);
    // Makes lblFile clickable.
    void wireFileLabel(std::function<void()> handler);

    // The character set number held with each text box's font.
    int fontCharset(int index) const { return txtCharset_[index]; }
    void setFontCharset(int index, int charset) { txtCharset_[index] = charset; }
    // The text of a text box as bytes.
    QByteArray boxText(int index) const;
    // The size the display renders for a text box's font, in points; 0 when it renders none.
    static double renderedPointSize(const QPlainTextEdit &box);

    // Window state.
    int CST = 0;
    bool LoadingText = false;
    QString FindText;
    editor::ConversionTables Tables;
    frame::FontSettings FontSettings_;

    // Controls.
    QToolButton *imgA;
    QToolButton *imgFile;
    QToolButton *imgFind;
    QToolButton *imgWw;
    QToolButton *imgFontDown;
    QToolButton *imgFont;
    QToolButton *imgFontUp;
    QToolButton *imgInfo;
    QToolButton *imgHelp;
    QLabel *lblDir;
    ClickableLabel *lblFile;
    QLabel *lblA;
    QListWidget *lstA;
    editor::TextBox *txtA[2];
    QIcon imgOK, imgCh;
    QIcon imgWwPic[2];

    // The File menu.
    QMenu *mnuFile;
    QAction *mnuFileCreateP;
    QAction *mnuFileCreatePF;
    QAction *mnuFileCreateGF;
    QAction *mnuFileCreateGC;
    QAction *mnuFileD1;
    QAction *mnuFileMH;
    QAction *mnuFileD2;
    QList<QAction *> mnuFileTH;
    QAction *mnuFileTT;
    QAction *mnuFileD4;
    QAction *mnuFileGH;
    QAction *mnuFileGT;
    QAction *mnuFileD5;
    QAction *mnuFileExit;
    QAction *mnuFileDMailbox;
    QAction *mnuFileImportMails;
    QAction *mnuFileDescribeMH;
    // Publishing: the index page, the page in the browser and the index templates.
    QAction *mnuFilePublishSeparator;
    QAction *mnuFileCreateIndex;
    QAction *mnuFileShowInBrowser;
    QAction *mnuFileIndexTemplatesSeparator;
    QAction *mnuFileIH;
    QAction *mnuFileIT;
    // Putting the pages on the web server: an entry of this program's own.
    QAction *mnuFilePublishServerSeparator;
    QAction *mnuFilePublish;

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenu();
    void buildKeys();
    void lstA_Click(int index);
    void txtA_Change();
    void showSavePicture();
    void applySize(int index, double points);
    void fontSizeStep(bool up);
    // The byte a key types into a text box, or 0 when the key goes on as usual.
    int polishKey(const QKeyEvent &event) const;

    Module1 &m_;
    Platform &platform_;
    QString programDir_;
    frame::SettingsFile settingsFile_;
    int txtCharset_[2] = {238, 0};
    std::function<void(int)> thHandler_;

    editor::Document doc_;
};
