#pragma once
// The first-run window: shown when the program, started from the desktop, finds no installation of
// the accounting system (shell/installation.h). It says where it looked and offers "Escolher Pasta
// do NUVA…" (a folder holding NUVA.INI), "Criar Instalação de Demonstração…" (the demo
// municipality, in a folder the user picks, with a progress bar) and "Sair". It is accepted with the
// installation's folder (installation()).
//
// Every folder picker goes through the dialog service, so a test answers it.

#include <QDialog>
#include <optional>
#include <string>
#include <thread>

#include "shell/installation.h"

class QCommandLinkButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace siops {

class DialogService;

// Asks for the folder of an installation until the user picks one that holds a NUVA.INI this user
// can read (saying why another folder is refused, then asking again) or gives up (nothing).
std::optional<std::string> chooseInstallationFolder(DialogService& dialogs, const std::string& startFolder);

class FirstRunWindow : public QDialog {
    Q_OBJECT
public:
    FirstRunWindow(DialogService& dialogs, const InstallationLookup& lookup, QWidget* parent = nullptr);
    ~FirstRunWindow() override;  // waits for a demo being made

    // The installation chosen or made, with a trailing "/"; empty until then.
    const std::string& installation() const { return installation_; }
    bool creating() const { return worker_.joinable(); }

    QCommandLinkButton* chooseFolderButton = nullptr;
    QCommandLinkButton* createDemoButton = nullptr;
    QPushButton* quitButton = nullptr;
    QLabel* stepLabel = nullptr;
    QProgressBar* demoProgressBar = nullptr;

public slots:
    void chooseExistingInstallation();
    void createDemoInstallation();
    void reject() override;  // Esc and "Sair"; not while a demo is being made

signals:
    // The demo installation was made (true) or could not be (false, after the message).
    void demoFinished(bool made);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The folder for the demo: empty (or, when the user agrees, not empty), writable and without an
    // installation; nothing when the user gives up.
    std::optional<std::string> chooseDemoFolder();
    void createDemo(const std::string& folder);
    void demoStep(int step);
    void demoEnded(const std::string& folder, const std::string& error);
    void setBusy(bool busy);
    void fitContents();

    QScrollArea* scroll_ = nullptr;  // the texts and the two choices
    DialogService& dialogs_;
    std::string installation_;
    std::string demoFolder_;  // the folder of the demo being made
    std::thread worker_;
};

}  // namespace siops
