#pragma once
// "Publish...": the address of the web server's folder, the user, the password (or
// the SSH key's passphrase) and the key file, a "Test connection" button and the
// check box "Publish after each join". The settings go to Zorvik_Publish.txt in the
// fixed-files directory; the password only to the desktop's keyring, and where there
// is none it is asked for each time.
#include "common/Module1.h"
#include "common/Platform.h"
#include "publish/Publish.h"
#include "publish/PublishSettings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The File menu's "Publish...".
void PublishPages(Module1 &m, Platform &platform, QWidget *parent = nullptr);

// The end of the bear's join: publishes when "Publish after each join" is on and
// returns the words for the joining window's message ("published 3"); empty when
// it is off. Failures are shown in a warning box.
QString PublishAfterJoin(Module1 &m, Platform &platform, QWidget *parent = nullptr);

// The keyring's name of an address's password.
QString KeyringKey(const publish::Address &address);

// A run with a progress window whose Cancel stops it (the file in flight stays as the
// server had it).
// The run's line goes to the data directory's log.
publish::Outcome PublishWithProgress(Module1 &m, Platform &platform, const publish::Address &address,
                                     const publish::Credentials &credentials, QWidget *parent);

class frmPublish : public QDialog {
    Q_OBJECT
public:
    frmPublish(Module1 &m, Platform &platform, QWidget *parent = nullptr);

    QLineEdit *txtAddress = nullptr;
    QLineEdit *txtUser = nullptr;
    QLineEdit *txtPassword = nullptr;
    QLineEdit *txtKeyFile = nullptr;
    QLineEdit *txtKnownHosts = nullptr;
    QLineEdit *txtCaFile = nullptr;
    QCheckBox *chkAfterJoin = nullptr;
    QPushButton *cmdTest = nullptr;
    QPushButton *cmdPublish = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdCancel = nullptr;
    QLabel *lblMsg = nullptr;

private:
    void cmdTest_Click();
    void cmdPublish_Click();
    void cmdSave_Click();
    // The settings as typed, with the address checked; nullopt with lblMsg saying why.
    std::optional<publish::PublishSettings> typedSettings(publish::Address &address);
    bool save(const publish::PublishSettings &settings, const publish::Address &address);
    std::optional<publish::Credentials> credentials(const publish::PublishSettings &settings,
                                                    const publish::Address &address);

    Module1 &m_;
    Platform &platform_;
};
