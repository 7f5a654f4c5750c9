#pragma once
// The dialog service: every message box, question, wait indication, file or folder dialog and modal
// window of the desktop program goes through it, so that a test answers them without a person.
//   QtDialogService dialogs(mainWindow);           // the program's: QMessageBox, QFileDialog, ...
//   dialogs.showMessage({true, "Atenção", "Texto\rLinha 2", MessageIcon::Information, false});
//   if (auto dir = dialogs.chooseFolder("Selecione o Diretório", current)) ...
//   auto file = dialogs.chooseSaveFile("Exportar", "Arquivos de Exportação|*.xml", "MAPA.XML");
//   if (dialogs.execDialog(picker) == QDialog::Accepted) ...   // modal windows, never dialog.exec()
// QtDialogService may be called from any thread: calls from a worker run on the user-interface
// thread and wait for the answer. ScriptedDialogService (tests) never blocks: answers are queued in
// advance (nothing queued: No, no file, Rejected) and everything shown is recorded.

#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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
    // Opens a file with the desktop's default program for it.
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
    void openWithDesktop(const std::string& path) override;

private:
    void onUiThread(const std::function<void()>& call);
    QPointer<QWidget> owner_;
    bool terminationRequested_ = false;
    int waitDepth_ = 0;
    TfrmAguardeVista* wait_ = nullptr;
};

class ScriptedDialogService : public DialogService {
public:
    void queueYesNo(bool answer);
    void queueFolder(std::optional<std::string> folder);
    void queueFile(std::optional<std::string> file);  // open and save pickers alike
    // Runs on the shown dialog (before it is hidden again) and returns its result.
    void queueDialog(std::function<int(QDialog&)> script);

    void showMessage(const UserMessage& message) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    void requestTermination() override;
    void beginWait() override;
    void endWait() override;
    std::optional<std::string> chooseFolder(const std::string& title,
                                            const std::string& startFolder) override;
    std::optional<std::string> chooseOpenFile(const std::string& title, const std::string& filter,
                                              const std::string& startFolder) override;
    std::optional<std::string> chooseSaveFile(const std::string& title, const std::string& filter,
                                              const std::string& suggestedPath) override;
    int execDialog(QDialog& dialog) override;
    void openWithDesktop(const std::string& path) override;

    // What was shown (copies; safe while a worker thread is still reporting).
    std::vector<UserMessage> messages() const;
    std::vector<std::string> messageTexts() const;
    std::vector<std::string> questions() const;  // caption + "|" + text
    std::vector<std::string> pickers() const;    // "folder|title", "open|title|filter", "save|title|filter"
    std::vector<std::string> dialogs() const;    // object name (or class name) of each modal window
    std::vector<std::string> opened() const;     // paths handed to the desktop
    bool terminationRequested() const;
    int waits() const;      // beginWait calls
    int waitDepth() const;  // begun and not yet ended
    void clear();           // forgets what was recorded (not the queued answers)

private:
    mutable std::mutex mutex_;
    std::deque<bool> yesNo_;
    std::deque<std::optional<std::string>> folders_, files_;
    std::deque<std::function<int(QDialog&)>> scripts_;
    std::vector<UserMessage> messages_;
    std::vector<std::string> questions_, pickers_, dialogs_, opened_;
    bool terminationRequested_ = false;
    int waits_ = 0, waitDepth_ = 0;
};

}  // namespace siops
