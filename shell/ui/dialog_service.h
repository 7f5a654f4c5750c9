#pragma once
// The dialog service: every message box, question, wait indication, file or folder dialog and modal
// window of the desktop program goes through it, so that a test answers them without a person.
//   QtDialogService dialogs(mainWindow);           // the program's: QMessageBox, QFileDialog, ...
//   dialogs.showMessage({true, "Atenção", "Texto\rLinha 2", MessageIcon::Information, false});
//   if (auto dir = dialogs.chooseFolder("Selecione o Diretório", current)) ...
//   auto file = dialogs.chooseSaveFile("Exportar", "Arquivos de Exportação|*.xml", "MAPA.XML");
//   if (dialogs.execDialog(picker) == QDialog::Accepted) ...   // modal windows, never dialog.exec()
// QtDialogService may be called from any thread: calls from a worker run on the user-interface
// thread and wait for the answer. The tests' own service (tests/support) never blocks.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "shell/user_interface.h"

class QDialog;
class QWidget;

namespace siops {

class TfrmAguardeVista;

class DialogService : public UserInterface {
public:
    // A folder picker; the chosen folder without a trailing separator.
    virtual std::optional<std::string> chooseFolder(const std::string& title,
                                                    const std::string& startFolder) = 0;
    // File pickers; filter in the form "Description|*.ext|Other|*.a;*.b".
    virtual std::optional<std::string> chooseOpenFile(const std::string& title, const std::string& filter,
                                                      const std::string& startFolder) = 0;
    virtual std::optional<std::string> chooseSaveFile(const std::string& title, const std::string& filter,
                                                      const std::string& suggestedPath) = 0;
    // Shows a window modally and returns its result (QDialog::Accepted or QDialog::Rejected).
    virtual int execDialog(QDialog& dialog) = 0;
    // A notice with one more button beside OK (such as "Abrir a Pasta"); true when it was pressed.
    virtual bool showMessageWithButton(const UserMessage& message, const std::string& button) = 0;
    // Opens a file or folder with the desktop's default program for it; a failure is told to the
    // user through this service (never on standard error).
    virtual void openWithDesktop(const std::string& path) = 0;
};

// "\r\n", "\r" and "\n" line breaks of the system's texts as Qt shows them.
QString displayText(const std::string& text);
// "Arquivos de Exportação|*.xml" -> "Arquivos de Exportação (*.xml)"; pairs joined by ";;".
QString qtFileFilter(const std::string& filter);

class QtDialogService : public QObject, public DialogService {
    Q_OBJECT
public:
    // Create on the user-interface thread. owner: the window that owns the message boxes.
    explicit QtDialogService(QWidget* owner = nullptr);
    ~QtDialogService() override;
    void setOwner(QWidget* owner) { owner_ = owner; }

    void showMessage(const UserMessage& message) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    // Yes and No; Esc and the close box answer Cancel.
    Answer askYesNoOrCancel(const std::string& caption, const std::string& text) override;
    Answer askYesNoDefaultNo(const std::string& caption, const std::string& text) override;
    // Ends the program when control returns to the event loop.
    void requestTermination() override;
    bool terminationRequested() const { return terminationRequested_; }
    void beginWait() override;  // the wait window (progress maximum 1), nested calls counted
    void endWait() override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& startFolder) override;
    std::optional<std::string> chooseOpenFile(const std::string& title, const std::string& filter,
                                              const std::string& startFolder) override;
    std::optional<std::string> chooseSaveFile(const std::string& title, const std::string& filter,
                                              const std::string& suggestedPath) override;
    int execDialog(QDialog& dialog) override;
    bool showMessageWithButton(const UserMessage& message, const std::string& button) override;
    // Through xdg-open, whose answer comes when it ends: nothing when it opened the file, else a
    // message.
    void openWithDesktop(const std::string& path) override;

private:
    void onUiThread(const std::function<void()>& call);
    Answer question(const std::string& caption, const std::string& text, Answer defaultAnswer);
    QPointer<QWidget> owner_;
    bool terminationRequested_ = false;
    int waitDepth_ = 0;
    TfrmAguardeVista* wait_ = nullptr;
};

}  // namespace siops
